#include "workflow/download_page.h"

#include "text/markers.h"
#include "text/text_ops.h"
#include "workflow/settings.h"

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

Text ServiceAddress(const Text& path) {
  return ConcatText("http://", settings::ServiceHost(), path);
}

}  // namespace

Text ParseFileId(const Text& pageUrl) { return TextAfterLast(pageUrl, kFileIdMarker); }

Text ParseDescription(const Text& pageText) {
  return TextBetween(pageText, kDescriptionLeft, kDescriptionRight);
}

Text ParseHashKey(const Text& pageText) {
  return TextBetween(pageText, kHashKeyLeft, kHashKeyRight);
}

Text CaptchaUrl(const Text& fileId) { return ConcatText(ServiceAddress(kCaptchaPath), fileId); }

Text ConfirmUrl() { return ServiceAddress(kConfirmPath); }

Text BuildConfirmBody(const Text& fileId, const Text& hashKey, const Text& captcha) {
  return ConcatText("file_id=", fileId, "&hash_key=", hashKey,
                    "&randcode=", RemoveAllSpaces(captcha), kConfirmTail);
}

}  // namespace tessaly
