#pragma once

// The signalling commands' names, the keys and values of their JSON bodies,
// and the agent versions at which the viewer changes what it sends.
namespace SignalKeys {

// Command names (the "command" attribute of an RtcIq).
namespace Command {
inline constexpr char kPing[] = "ping";
inline constexpr char kPong[] = "pong";
inline constexpr char kUsr[] = "usr";
inline constexpr char kCred[] = "cred";
inline constexpr char kSett[] = "sett";
inline constexpr char kOffer[] = "sdp2";
inline constexpr char kAnswer[] = "sdp3";
inline constexpr char kIceCandidate[] = "ice_cand";
inline constexpr char kStar[] = "star";
inline constexpr char kStop[] = "stop";
inline constexpr char kAction[] = "action";
inline constexpr char kBusy[] = "busy";
inline constexpr char kAuthErr[] = "autherr";
inline constexpr char kDeny[] = "deny";
inline constexpr char kSkvSocketError[] = "skv_socket_error";
inline constexpr char kTestXmpp[] = "test_xmpp";
} // namespace Command

// Texts of the WebRTC helper's error signal.
namespace Error {
inline constexpr char kPlugin[] = "plugin_error";
inline constexpr char kPeerBusy[] = "peer_is_busy";
inline constexpr char kSkvSocket[] = "skv_socket_error";
} // namespace Error

// Bodies that the viewer builds: the ping and the handshake reply, "cred"
// and "sett"; and the key whose presence makes a refusal a Result.
inline constexpr char kMaxProto[] = "max_proto";
inline constexpr char kCurProto[] = "cur_proto";
inline constexpr char kIceServers[] = "ice_servers";
inline constexpr char kWebRtcLogEnabled[] = "webrtc_log_enabled";
inline constexpr char kWebRtcLogLevel[] = "webrtc_log_level";
inline constexpr char kKvrProtocolVersion[] = "kvr_protocol_version";

// SDP types that the plug-in reports.
inline constexpr char kSdpOffer[] = "offer";
inline constexpr char kSdpAnswer[] = "answer";

// Signalling protocol versions; the viewer announces the first.
inline constexpr char kProtocolVersion[] = "0.0";
inline constexpr char kProtocolVersion10[] = "1.0";
inline constexpr char kProtocolVersion11[] = "1.1";
inline constexpr char kProtocolVersion12[] = "1.2";

// Keys the viewer reads or writes.
inline constexpr char kKvrProtocolVer[] = "kvr_protocol_ver";
inline constexpr char kVer[] = "ver";
inline constexpr char kOrvoUser[] = "orvo_user";
inline constexpr char kHost[] = "host";
inline constexpr char kAction[] = "action";
inline constexpr char kActionResult[] = "action_result";
inline constexpr char kActionId[] = "action_id";

// Values of "action".
inline constexpr char kCurtainActivate[] = "curtain_activate";
inline constexpr char kCurtainDeactivate[] = "curtain_deactivate";

// Values of "action_result" ("in_progres" is spelled as the agents send it).
inline constexpr char kResultOk[] = "ok";
inline constexpr char kResultInProgress[] = "in_progres";
inline constexpr char kResultDenied[] = "denied";
inline constexpr char kResultNotSupported[] = "not_supported";

// Agents whose "ver" is below 6.42 get "star" only after a delay; agents of
// 6.43 or later get no "usr" command.
inline constexpr int kStarDelayBelowMajor = 6;
inline constexpr int kStarDelayBelowMinor = 42;
inline constexpr int kNoUsrFromMajor = 6;
inline constexpr int kNoUsrFromMinor = 43;

// Part of the shared vocabulary that this viewer does not read.
inline constexpr char kBusy[] = "busy";
inline constexpr char kAuthErr[] = "autherr";
inline constexpr char kStatus[] = "status";
inline constexpr char kSessionKey[] = "session_key";
inline constexpr char kTimeout[] = "timeout";
inline constexpr char kStatusReason[] = "status_reason";
inline constexpr char kToken[] = "token";
inline constexpr char kProtocol[] = "protocol";
inline constexpr char kApproving[] = "approving";
inline constexpr char kByUser[] = "by_user";
inline constexpr char kByTimeout[] = "by_timeout";
inline constexpr char kByRules[] = "by_rules";
inline constexpr char kPlxProtocolVer[] = "plx_protocol_ver";
inline constexpr char kConnType[] = "conn_type";
inline constexpr char kFeatures[] = "features";
inline constexpr char kTakeoverPolicy[] = "takeover_policy";
inline constexpr char kDescription[] = "description";
inline constexpr char kTaskId[] = "task_id";
inline constexpr char kPrintFileIdPrefix[] = "print_file_id_";
inline constexpr char kPrinterType[] = "printer_type";
inline constexpr char kPdf[] = "pdf";
inline constexpr char kXps[] = "xps";
inline constexpr char kKvr[] = "kvr";
inline constexpr char kPmx[] = "pmx";
inline constexpr char kUser[] = "user";
inline constexpr char kPlxStatus[] = "plx_status";
inline constexpr char kPlxToken[] = "plx_token";
inline constexpr char kPlxTokens[] = "plx_tokens";
inline constexpr char kEmpty[] = "";
inline constexpr char kError[] = "error";
inline constexpr char kReady[] = "ready";
inline constexpr char kStart[] = "start";
inline constexpr char kRestart[] = "restart";
inline constexpr char kRestartWithKvr[] = "restart_with_kvr";
inline constexpr char kFinish[] = "finish";
inline constexpr char kApprovalCancel[] = "approval_cancel";
inline constexpr char kKeyCode[] = "key_code";
inline constexpr char kPrintActivate[] = "print_activate";
inline constexpr char kPrintFile[] = "print_file";
inline constexpr char kCancelled[] = "cancelled";
inline constexpr char kCommand[] = "command";
inline constexpr char kAuth[] = "auth";
inline constexpr char kDir[] = "dir";
inline constexpr char kGetRoots[] = "get_roots";
inline constexpr char kGetFiles[] = "get_files";
inline constexpr char kType[] = "type";
inline constexpr char kIp[] = "ip";
inline constexpr char kPort[] = "port";
inline constexpr char kPassword[] = "password";
inline constexpr char kTurn[] = "turn";
inline constexpr char kStun[] = "stun";

} // namespace SignalKeys
