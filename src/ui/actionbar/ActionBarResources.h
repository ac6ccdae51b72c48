#pragma once

#include <QtGlobal>

// The icon paths, style and label texts that the action bar and its menus
// share. Labels are the untranslated source texts: menu items show their
// translation and keep the label itself as icon text, which is also the name
// the UI event carries. Each label is marked for translation under the class
// name of the menu that shows it, the context that menu looks it up in;
// ActionItemTable says which menu that is. The key-sequence items have their
// labels in their rows there.
namespace ActionBarResources {

inline constexpr char IconSendCtrlAltDel[] = ":/viewer/action_bar/icon-send-ctrl-alt-del.png";
inline constexpr char IconSendClipboardAsKeys[] = ":/viewer/action_bar/icon-send-clipboard-as-keys.png";
inline constexpr char IconLockComputer[] = ":/viewer/action_bar/icon-lock-computer.png";
inline constexpr char IconBestFit[] = ":/viewer/action_bar/icon-best-fit.png";
inline constexpr char IconScaled[] = ":/viewer/action_bar/icon-scaled.png";
inline constexpr char IconOriginal[] = ":/viewer/action_bar/icon-original.png";
inline constexpr char IconFullScreen[] = ":/viewer/action_bar/icon-full-screen.png";
inline constexpr char IconFullScreenActive[] = ":/viewer/action_bar/icon-optimal-fit-collapse.png";
inline constexpr const char *IconSpecialKeys = IconSendCtrlAltDel;
inline constexpr char IconExpandPanel[] = ":/viewer/action_bar/icon-expand-panel.png";
inline constexpr char IconPinPanel[] = ":/viewer/action_bar/icon-pin-panel.png";
inline constexpr char IconVolumeMute[] = ":/viewer/action_bar/icon-volume-mute.png";
inline constexpr char IconShowAllMonitors[] = ":/viewer/action_bar/icon-show-all-monitors.png";
inline constexpr char IconShowNextMonitor[] = ":/viewer/action_bar/icon-show-next-monitor.png";
inline constexpr char IconMonitor[] = ":/viewer/action_bar/icon-monitor.png";
inline constexpr char IconRecordScreen[] = ":/viewer/action_bar/icon-record-screen.png";
inline constexpr char IconCurtainMode[] = ":/viewer/action_bar/icon-curtain-mode.png";
inline constexpr const char *IconBlockUserInput = IconSendCtrlAltDel;
inline constexpr char StylePopupOpen[] = "QToolButton {background-color: #3c4147;}";

inline constexpr char LabelSendClipboardAsKeys[] = QT_TRANSLATE_NOOP("ActionsMenu", "Send Clipboard As Keys");
inline constexpr char LabelSendSpecialKeys[] = QT_TRANSLATE_NOOP("ActionsMenu", "Send Special Keys");
// No item shows it, so it is not offered for translation.
inline constexpr char LabelNonAppleKeyboard[] = "Non-Apple keyboard";
inline constexpr char LabelCurtainMode[] = QT_TRANSLATE_NOOP("ActionsMenu", "Curtain Mode");
inline constexpr char LabelBlockUserInput[] = QT_TRANSLATE_NOOP("ActionsMenu", "Block User Input");
inline constexpr char LabelRecordScreen[] = QT_TRANSLATE_NOOP("ActionsMenu", "Record Screen");
inline constexpr char LabelScaled[] = QT_TRANSLATE_NOOP("ViewMenu", "Scaled");
inline constexpr char LabelOriginal[] = QT_TRANSLATE_NOOP("ViewMenu", "Original");
inline constexpr char LabelFullScreen[] = QT_TRANSLATE_NOOP("ViewMenu", "Full Screen");
inline constexpr char LabelBestFit[] = QT_TRANSLATE_NOOP("ViewMenu", "Best Fit");
inline constexpr char LabelSwitchScreen[] = QT_TRANSLATE_NOOP("MultiScreenMenu", "Switch Screen");
inline constexpr char LabelAllMonitors[] = QT_TRANSLATE_NOOP("MultiScreenMenu", "All monitors");
inline constexpr char LabelMonitor[] = QT_TRANSLATE_NOOP("MultiScreenMenu", "Monitor %1");
inline constexpr char LabelEnableAudio[] = QT_TRANSLATE_NOOP("OptionsMenu", "Enable Audio");

// Appended to the texts of the checkable items, to leave room for the check
// mark drawn at the right.
inline constexpr char MenuItemSuffix[] = "        ";

// Icons of the bar's own buttons.
inline constexpr char IconDraggableDots[] = ":/viewer/action_bar/icon-draggable-dots.png";
inline constexpr char IconActions[] = ":/viewer/action_bar/icon-actions.png";
inline constexpr char IconView[] = ":/viewer/action_bar/icon-view.png";
inline constexpr char IconMultiMonitor[] = ":/viewer/action_bar/icon-multimonitor.png";
inline constexpr char IconMultiMonitorDisabled[] = ":/viewer/action_bar/icon-multimonitor-disabled.png";
inline constexpr char IconVolume[] = ":/viewer/action_bar/icon-volume.png";
inline constexpr char IconVolumeMuteDisabled[] = ":/viewer/action_bar/icon-volume-mute-disabled.png";
inline constexpr char IconSetting[] = ":/viewer/action_bar/icon-setting.png";
inline constexpr char IconSettingDisabled[] = ":/viewer/action_bar/icon-setting-disabled.png";
inline constexpr char IconHelp[] = ":/viewer/action_bar/icon-help.png";
inline constexpr char IconHelpGray[] = ":/viewer/action_bar/icon-help-gray.png";
inline constexpr char IconUnpinPanel[] = ":/viewer/action_bar/icon-unpin-panel.png";
inline constexpr char IconCollapsePanel[] = ":/viewer/action_bar/icon-collapse-panel.png";

} // namespace ActionBarResources
