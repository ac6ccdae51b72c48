#pragma once

// Style sheets of the confirmation dialog's buttons: white text, no border,
// 22-pixel font, one background colour each.
namespace DialogButtonStyles {

inline constexpr char Green[] = "background-color: #67D59C;\nborder: none;\ncolor: #fefcfd;\nfont-size:22px;";
inline constexpr char Blue[] = "background-color: #4A90E2;\nborder: none;\ncolor: #fefcfd;\nfont-size:22px;";
inline constexpr char Orange[] = "background-color: #FBB147;\nborder: none;\ncolor: #fefcfd;\nfont-size:22px;";
inline constexpr char Red[] = "background-color: #EE475C;\nborder: none;\ncolor: #fefcfd;\nfont-size:22px;";

} // namespace DialogButtonStyles
