#include "workflow/download_page.h"

#include "text/markers.h"
#include "text/text_ops.h"
#include "web/percent_encoding.h"

namespace tessaly {
namespace {

constexpr const char* kFileIdMarker = "/file/";
// The right marker holds the blank: a meta element closed with `"/>` does not end here.
constexpr const char* kDescriptionLeft = "<meta name=\"description\" content=\"";
constexpr const char* kDescriptionRight = "\" />";
constexpr const char* kHashKeyLeft = "hash_key\" value=\"";
constexpr const char* kHashKeyRight = "\"/>";
constexpr const char* kCaptchaPath = "/randcodeV2.php?fid=";
constexpr const char* kConfirmPath = "/guest_loginV2.php";
// A browser sends the click position for the image submit button "Comfirm".
constexpr const char* kConfirmTail = "&Comfirm.x=185&Comfirm.y=21";

Text ServiceAddress(const Text& serviceHost, const Text& path) {
  return ConcatText("http://", serviceHost, path);
}

// Separators, the escape byte itself, "+" (a blank to the service), a fragment
// mark, blanks, control bytes and bytes that are no ASCII.
bool ChangesFormStructure(unsigned char code) {
  return code == '&' || code == '=' || code == '+' || code == '%' || code == '#' || code <= 0x20 ||
         code >= 0x7F;
}

Text FormValue(const Text& value) {
  return Text(PercentEncode(value.view(), ChangesFormStructure));
}

}  // namespace

Text ParseFileId(const Text& pageUrl) { return TextAfterLast(pageUrl, kFileIdMarker); }

Text ParseDescription(const Text& pageText) {
  return TextBetween(pageText, kDescriptionLeft, kDescriptionRight);
}

Text ParseHashKey(const Text& pageText) {
  return TextBetween(pageText, kHashKeyLeft, kHashKeyRight);
}

Text CaptchaUrl(const Text& serviceHost, const Text& fileId) {
  return ConcatText(ServiceAddress(serviceHost, kCaptchaPath), fileId);
}

Text ConfirmUrl(const Text& serviceHost) { return ServiceAddress(serviceHost, kConfirmPath); }

Text BuildConfirmBody(const Text& fileId, const Text& hashKey, const Text& captcha) {
  return ConcatText("file_id=", FormValue(fileId), "&hash_key=", FormValue(hashKey),
                    "&randcode=", FormValue(RemoveAllSpaces(captcha)), kConfirmTail);
}

}  // namespace tessaly
