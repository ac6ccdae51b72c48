<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>傳送 Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>鎖定工作階段</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>傳送 Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>以按鍵形式傳送剪貼簿內容</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>傳送特殊按鍵</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>布幕模式</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>封鎖使用者輸入</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>錄製螢幕</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>全部略過</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>略過</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>繼續</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>切換螢幕</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>所有顯示器</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>顯示器 %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>選項</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>使用 256 色</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;減少流量的選項（螢幕色彩較少時選用）&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>使用 CopyRect 解碼</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;減少流量的選項（通常允許）&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>影像品質</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>較差</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;品質越高的影片檔案越大，上傳/下載所需的時間和網路流量也越多。&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最佳</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>壓縮等級</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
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
低壓縮可降低用戶端 CPU 負載，但
會增加上傳/下載時間和網路流量。
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
高壓縮會增加用戶端 CPU 負載，但
可減少上傳/下載時間和網路流量。
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>啟用音訊</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr URL 無效</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>裝置已離線或無法存取</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>裝置拒絕了連線。請重新接管...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>已有其他檢視器連線到目標裝置</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>存取遭拒</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>目標裝置傳送了非預期的回應</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>未連線到 XMPP 伺服器</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>正在建立連線...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>正在啟動 SKV 工作階段...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>與裝置的連線已關閉</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>裝置未能及時開啟連線</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>裝置螢幕未回應</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv 伺服器連線錯誤</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>錯誤：%1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>正在等待核准...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>連線錯誤</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv 連線錯誤</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>目標裝置忙碌中</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>驗證失敗</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>代理程式未連線到 XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>伺服器傳回非預期的錯誤訊息</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>正在連線到裝置...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>已透過點對點模式連線</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>已透過轉送模式連線</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>存取遭拒</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>正在檢查裝置連線...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在連線</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已連線</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>已中斷連線</translation>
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
        <translation>轉送</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>布幕模式目前無法使用。請稍後再試</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>正在初始化</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>目前版本的 %1 不支援所提供的 TakeOver 連結格式。
請更新 %1 或聯絡您的系統管理員。</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>由於安全性原則，無法使用布幕模式</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>裝置不支援布幕模式</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>啟用布幕模式時發生錯誤</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>%1 有新版本可用。請在 Orvodesk 中前往裝置清單，選取您的&lt;br/&gt;電腦，然後使用 Takeover 按鈕下載並安裝更新版的 %2。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>裝置：</translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>狀態：</translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>連線：</translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>工作階段持續時間：</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>縮放</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始大小</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全螢幕</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>最佳調整</translation>
    </message>
</context>
</TS>
