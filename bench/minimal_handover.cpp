// The floor for handing an address to the open window: a Qt program that only
// connects to the local socket, writes the request's bytes and reads the
// window's answer to its end.
// Usage: minimal_handover SOCKET_PATH ADDRESS
#include <QLocalSocket>
#include <QString>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QLocalSocket socket;
  socket.connectToServer(QString::fromLocal8Bit(argv[1]));
  if (!socket.waitForConnected(1000)) return 1;
  QByteArray request("address=");
  request += argv[2];
  request += '\0';
  request += '\0';
  if (socket.write(request) != request.size() || !socket.waitForBytesWritten(1000)) return 1;
  QByteArray answer;
  while (!answer.endsWith(QByteArray("\0\0", 2))) {
    if (!socket.waitForReadyRead(10000)) return 1;
    answer += socket.readAll();
  }
  return answer.startsWith("taken=") ? 0 : 1;
}
