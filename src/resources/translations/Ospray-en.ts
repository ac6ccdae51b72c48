<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Send Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Lock Session</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Send Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Send Clipboard As Keys</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Send Special Keys</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Curtain Mode</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Block User Input</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Record Screen</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Skip All</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Proceed</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Switch Screen</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>All monitors</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Monitor %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Use 256 Colors</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Use CopyRect Decoding</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Picture Quality</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Poor</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Best</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Compression Level</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Low</translation>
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
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>High</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Enable Audio</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr url is not valid</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Device is offline or inaccessible</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Device rejected connection. Takeover again...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Another viewer is already connected to target device</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Target sent unexpected answer</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Not connected to XMPP server</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Establishing connection...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Starting SKV session...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>The connection to the device was closed</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>The device did not open the connection in time</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>The device&apos;s screen did not answer</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv server connection error</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Error: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Waiting for approval...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv connection error</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Target busy</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Authentication failed</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>Agent not connected to Xmpp</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Unexpected server error message</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Connecting to device...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Connected in Peer-to-Peer mode</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Connected in Relay mode</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Access deny</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Checking device connection...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Disconnected</translation>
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
        <translation>Relay</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Curtain mode is currently not available. Please try again later</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Initializing</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Curtain mode is not available due to security policies</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Curtain mode is not supported by the device</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>An error occurred while activating the curtain mode</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Device: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Connection: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Session Duration: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Scaled</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Best Fit</translation>
    </message>
</context>
</TS>
