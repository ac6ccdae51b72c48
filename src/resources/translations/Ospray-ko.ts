<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Ctrl+Alt+Del 보내기</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>세션 잠금</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Ctrl+Esc 보내기</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>클립보드를 키 입력으로 보내기</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>특수 키 보내기</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>커튼 모드</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>사용자 입력 차단</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>화면 녹화</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>모두 건너뛰기</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>건너뛰기</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>다시 시도</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>계속</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>화면 전환</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>모든 모니터</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>모니터 %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>옵션</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>256색 사용</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;트래픽을 줄이는 옵션(화면 색상이 적을 때 선택)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>CopyRect 디코딩 사용</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;트래픽을 줄이는 옵션(일반적으로 허용)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>화질</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>낮음</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;화질이 좋은 동영상일수록 크기가 큽니다. 업로드/다운로드하는 데 더 많은 시간과 인터넷 트래픽이 필요합니다.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>최고</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>압축 수준</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>낮음</translation>
    </message>
    <message>
        <source>&lt;html&gt;
&lt;body&gt;
&lt;ul style=&quot;margin-left: -32px;&quot;&gt;
&lt;li&gt;
&lt;p&gt;
Low compression reduces client CPU load but 
increases upload/download time and internet traffic.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
High compression increases client CPU load but
reduces upload/download time and internet traffic.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</source>
        <translation>&lt;html&gt;
&lt;body&gt;
&lt;ul style=&quot;margin-left: -32px;&quot;&gt;
&lt;li&gt;
&lt;p&gt;
압축 수준이 낮으면 클라이언트 CPU 부하는 줄어들지만 
업로드/다운로드 시간과 인터넷 트래픽이 늘어납니다.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
압축 수준이 높으면 클라이언트 CPU 부하는 늘어나지만
업로드/다운로드 시간과 인터넷 트래픽이 줄어듭니다.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>높음</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>저장</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>오디오 사용</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr URL이 올바르지 않습니다</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>장치가 오프라인 상태이거나 액세스할 수 없습니다</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>장치에서 연결을 거부했습니다. 다시 테이크오버하십시오...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>다른 뷰어가 이미 대상 장치에 연결되어 있습니다</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>액세스가 거부되었습니다</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>대상 장치에서 예기치 않은 응답을 보냈습니다</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>XMPP 서버에 연결되어 있지 않습니다</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>연결을 설정하는 중...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>SKV 세션을 시작하는 중...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>장치와의 연결이 닫혔습니다</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>장치가 제시간에 연결을 열지 않았습니다</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>장치 화면이 응답하지 않았습니다</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv 서버 연결 오류</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>오류: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>없음</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>승인 대기 중...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>연결 오류</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv 연결 오류</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>대상 장치가 사용 중입니다</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>인증에 실패했습니다</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>에이전트가 XMPP에 연결되어 있지 않습니다</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>서버에서 예기치 않은 오류 메시지를 받았습니다</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>장치에 연결하는 중...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>피어 투 피어 모드로 연결됨</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>릴레이 모드로 연결됨</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>액세스가 거부되었습니다</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>장치 연결을 확인하는 중...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>연결 중</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>연결됨</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>연결 끊김</translation>
    </message>
    <message>
        <source>TCP</source>
        <translation>TCP</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>릴레이</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>커튼 모드를 현재 사용할 수 없습니다. 나중에 다시 시도하십시오</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>초기화하는 중</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>현재 버전의 %1에서는 제공된 TakeOver 링크 형식을 지원하지 않습니다.
%1을(를) 업데이트하거나 관리자에게 문의하십시오.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>보안 정책으로 인해 커튼 모드를 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>장치에서 커튼 모드를 지원하지 않습니다</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>커튼 모드를 활성화하는 동안 오류가 발생했습니다</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>%1의 새 버전을 사용할 수 있습니다. Orvodesk에서 장치 목록으로 이동하여&lt;br/&gt; 컴퓨터를 선택한 다음 Takeover 버튼을 사용하여 업데이트된 %2 버전을 다운로드하고 설치하십시오.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>장치: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>상태: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>연결: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>세션 시간: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>크기 조정</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>원래 크기</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>전체 화면</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>최적 맞춤</translation>
    </message>
</context>
</TS>
