#pragma once
// The window's controls by name. The steps and the handlers reach every
// control through these names; the window gives its widgets the same object
// names.

#include <string_view>

namespace tessaly::controls {

inline constexpr std::string_view kSponsorCheckBox = "选择框1";
inline constexpr std::string_view kHomePageLabel = "标签6";
inline constexpr std::string_view kInfoLabel = "标签_文件信息显示";
inline constexpr std::string_view kGetCaptchaButton = "按钮_获取验证码";
inline constexpr std::string_view kCaptchaCaption = "标签3";
inline constexpr std::string_view kCaptchaBox = "编辑框_验证码";
inline constexpr std::string_view kCaptchaPicture = "图片框1";
inline constexpr std::string_view kGetAddressButton = "按钮_获取地址";
inline constexpr std::string_view kPageAddressCaption = "标签1";
inline constexpr std::string_view kPageAddressBox = "编辑框_文件下载页面地址";
inline constexpr std::string_view kUpperGroup = "分组框2";
inline constexpr std::string_view kFlashgetBox = "编辑框_快车下载地址";
inline constexpr std::string_view kFlashgetCaption = "标签2";
inline constexpr std::string_view kThunderBox = "编辑框_迅雷下载地址";
inline constexpr std::string_view kThunderCaption = "标签5";
inline constexpr std::string_view kPlainBox = "编辑框_普通下载地址";
inline constexpr std::string_view kPlainCaption = "标签4";
inline constexpr std::string_view kAddressGroup = "分组框1";

}  // namespace tessaly::controls
