<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>发送 Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>锁定会话</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>发送 Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>以按键形式发送剪贴板内容</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>发送特殊键</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>幕布模式</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>阻止用户输入</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>录制屏幕</translation>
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
        <translation>全部跳过</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>继续</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>切换屏幕</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>所有显示器</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>显示器 %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>使用 256 色</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;减少流量的选项（屏幕颜色较少时选择）&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>使用 CopyRect 解码</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;减少流量的选项（通常允许）&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>图像质量</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>较差</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;质量越高的视频体积越大，上传/下载所需的时间和网络流量也越多。&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最佳</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>压缩级别</translation>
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
低压缩可降低客户端 CPU 负载，但
会增加上传/下载时间和网络流量。
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
高压缩会增加客户端 CPU 负载，但
可减少上传/下载时间和网络流量。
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
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>启用音频</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr URL 无效</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>设备处于离线状态或无法访问</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>设备拒绝了连接。请重新接管...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>已有其他查看器连接到目标设备</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>访问被拒绝</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>目标设备发送了意外的应答</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>未连接到 XMPP 服务器</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>正在建立连接...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>正在启动 SKV 会话...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>与设备的连接已关闭</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>设备未能及时打开连接</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>设备屏幕未响应</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv 服务器连接错误</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>正在等待批准...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>连接错误</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv 连接错误</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>目标设备繁忙</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>身份验证失败</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>代理未连接到 XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>服务器返回了意外的错误消息</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>正在连接设备...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>已通过点对点模式连接</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>已通过中继模式连接</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>访问被拒绝</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>正在检查设备连接...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>已断开连接</translation>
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
        <translation>中继</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>幕布模式当前不可用。请稍后重试</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>正在初始化</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>当前版本的 %1 不支持所提供的 TakeOver 链接格式。
请更新 %1 或联系您的管理员。</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>由于安全策略，幕布模式不可用</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>设备不支持幕布模式</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>激活幕布模式时出错</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>%1 有新版本可用。请在 Orvodesk 中转到设备列表，选择您的&lt;br/&gt;计算机，然后使用 Takeover 按钮下载并安装更新后的 %2 版本。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>设备：</translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>状态：</translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>连接：</translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>会话时长：</translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始大小</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>最佳适配</translation>
    </message>
</context>
</TS>
