// The floor for handing an address to the open window: a Qt program that only
// connects to the local socket and writes the message's bytes.
// Usage: minimal_handover SOCKET_PATH MESSAGE
#include <QLocalSocket>
#include <QString>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QLocalSocket socket;
  socket.connectToServer(QString::fromLocal8Bit(argv[1]));
  if (!socket.waitForConnected(1000)) return 1;
  QByteArray message(argv[2]);
  message += '\n';
  if (socket.write(message) != message.size() || !socket.waitForBytesWritten(1000)) return 1;
  socket.disconnectFromServer();
  return 0;
}
