#pragma once

#include "settings/ProductIdentity.h"

// Every settings group and key of the viewer's store (user store unless a
// comment says otherwise). Letter case matters: the store keeps "Telemetry"
// and "telemetry/Vantor" as distinct groups.
namespace settings::keys {

// The store is named after the product.
inline constexpr const char *kOrganization = ProductIdentity::kOrganization;
inline constexpr const char *kApplication = ProductIdentity::kApplicationName;

// Root of the store.
inline constexpr char kProductLanguage[] = "ProductLanguage"; // user store, then machine store
inline constexpr char kRecordingPath[] = "RecordingPath";

// "Debug" (DebugSettings): read by the file logger, the XMPP session and the
// WebRTC set-up.
inline constexpr char kDebugGroup[] = "Debug";
inline constexpr char kDebugEnabled[] = "Enabled";         // bool, default false
inline constexpr char kDebugLevel[] = "Level";             // 0..4, default 1 (other values count as 1)
inline constexpr char kDebugWebRtcLogLevel[] = "WebRtcLogLevel"; // integer, default 5
inline constexpr int kDefaultDebugLevel = 1;
inline constexpr int kDefaultWebRtcLogLevel = 5;

// EnvSettings.
inline constexpr char kEnvironmentGroup[] = "Environment";
inline constexpr char kEnvironmentName[] = "Name";
inline constexpr char kEnvironmentLocation[] = "Location";
inline constexpr char kEnvironmentDefaultLocation[] = "DefaultLocation";

// VantorSettings (one group name that contains a slash).
inline constexpr char kVantorGroup[] = "telemetry/Vantor";
inline constexpr char kVantorEnabled[] = "Enabled";
inline constexpr char kVantorHost[] = "Host";
inline constexpr char kVantorToken[] = "Token";

// TelemetrySettings.
inline constexpr char kTelemetryGroup[] = "Telemetry";
inline constexpr char kTelemetryProxyEnabled[] = "ProxyEnabled";
inline constexpr char kTelemetryProxyHost[] = "ProxyHost";
inline constexpr char kTelemetryProxyPort[] = "ProxyPort";
inline constexpr char kTelemetryProxyUser[] = "ProxyUser";
inline constexpr char kTelemetryProxyPassword[] = "ProxyPassword";

// AuditLoggerSettings ("Telemetry", then "Audit").
inline constexpr char kAuditGroup[] = "Audit";
inline constexpr char kAuditEnabled[] = "Enabled";
inline constexpr char kAuditUrl[] = "Url";

// ProxySettings (one group name that contains a slash).
inline constexpr char kProxyGroup[] = "Network/Proxy";
inline constexpr char kProxyEnabled[] = "Enabled";
inline constexpr char kProxyHost[] = "Host";
inline constexpr char kProxyPort[] = "Port";
inline constexpr char kProxyAuthEnabled[] = "AuthEnabled";
inline constexpr char kProxyAuthUser[] = "AuthUser";
inline constexpr char kProxyAuthPassword[] = "AuthPassword"; // stored enciphered
inline constexpr char kProxyDirectFallback[] = "DirectFallback";
inline constexpr char kProxyDirectFallbackTimeout[] = "DirectFallbackTimeout"; // ms, default 300000
inline constexpr char kProxyUseSystem[] = "ProxyUseSystem";
inline constexpr int kDefaultDirectFallbackTimeout = 300000;

// OspraySettings ("Ospray", then "Encoding").
inline constexpr char kOsprayGroup[] = "Ospray";
inline constexpr char kEncodingGroup[] = "Encoding";
inline constexpr char kUseCopyRect[] = "UseCopyRect";
inline constexpr char kUse256Colors[] = "Use256Colors";
inline constexpr char kImageQualityLevel[] = "ImageQualityLevel";
inline constexpr char kImageCompLevel[] = "ImageCompLevel";

// ViewersSettings ("Viewers", then "UIActions").
inline constexpr char kViewersGroup[] = "Viewers";
inline constexpr char kUiActionsGroup[] = "UIActions";
inline constexpr char kSpecialKeysChecked[] = "SpecialKeysChecked";

// Names kept in the shared list of settings names; nothing reads or writes
// them.
inline constexpr char kNetworkXmppGroup[] = "Network/Xmpp";
inline constexpr char kResource[] = "Resource";
inline constexpr char kDebug[] = "Debug";
inline constexpr char kForceKvr[] = "ForceKvr";
inline constexpr char kForceWebRtc[] = "ForceWebRtc";
inline constexpr char kForceSoftwareRendering[] = "ForceSoftwareRendering";
inline constexpr char kDisableHardwareGl[] = "DisableHardwareGl";
inline constexpr char kDisableAngleGl[] = "DisableAngleGl";
inline constexpr char kNetworkGroup[] = "Network";
inline constexpr char kDunlowNatTraversal[] = "DunlowNatTraversal";
inline constexpr char kNatTraversal[] = "NatTraversal";
inline constexpr char kDunlowUdpPortMin[] = "DunlowUdpPortMin";
inline constexpr char kDunlowUdpPortMax[] = "DunlowUdpPortMax";
inline constexpr char kRelaySide[] = "RelaySide";
inline constexpr char kXmppHost[] = "Host";
inline constexpr char kXmppDomain[] = "Domain";
inline constexpr char kXmppPassword[] = "Password";
inline constexpr char kXmppPort[] = "Port";
inline constexpr char kXmppTlsMode[] = "TlsMode";
inline constexpr char kXmppResource[] = "Resource";
inline constexpr char kGlimtGroup[] = "Glimt";
inline constexpr char kLosslessQuality[] = "LosslessQuality";
inline constexpr char kAdvancedPrintGroup[] = "Advanced/Print";
inline constexpr char kDefaultPrinterName[] = "DefaultPrinterName";
inline constexpr char kPrintFileType[] = "PrintFileType";
inline constexpr char kShowDialog[] = "ShowDialog";
inline constexpr char kKeepPrintFile[] = "KeepPrintFile";
inline constexpr char kTransferMethod[] = "TransferMethod";
inline constexpr char kPrintFileTypeXps[] = "xps";
inline constexpr char kPrintFileTypePdf[] = "pdf";

} // namespace settings::keys
