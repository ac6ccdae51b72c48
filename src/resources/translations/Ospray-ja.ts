<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Ctrl+Alt+Del を送信</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>セッションをロック</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Ctrl+Esc を送信</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>クリップボードをキー入力として送信</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>特殊キーを送信</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>カーテン モード</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>ユーザー入力をブロック</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>画面を録画</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>すべてスキップ</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>再試行</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>続行</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>画面を切り替え</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>すべてのモニター</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>モニター %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>256 色を使用</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;通信量を減らすオプション (画面の色数が少ない場合に選択します)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>CopyRect デコードを使用</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;通信量を減らすオプション (通常は許可します)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>画質</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>低</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;高画質の動画はサイズが大きくなります。アップロード/ダウンロードに時間がかかり、インターネットの通信量も増えます。&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最高</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>圧縮レベル</translation>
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
圧縮率を低くするとクライアントの CPU 負荷は減りますが、
アップロード/ダウンロードの時間とインターネットの通信量が増えます。
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
圧縮率を高くするとクライアントの CPU 負荷は増えますが、
アップロード/ダウンロードの時間とインターネットの通信量が減ります。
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
        <translation>オーディオを有効にする</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr URL が無効です</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>デバイスがオフラインか、アクセスできません</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>デバイスが接続を拒否しました。もう一度テイクオーバーしてください...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>別のビューアーが既に対象デバイスに接続しています</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>対象デバイスから予期しない応答がありました</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>XMPP サーバーに接続されていません</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>接続を確立しています...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>SKV セッションを開始しています...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>デバイスとの接続が閉じられました</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>デバイスが時間内に接続を開きませんでした</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>デバイスの画面が応答しませんでした</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv サーバー接続エラー</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>エラー: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>承認を待っています...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>接続エラー</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv 接続エラー</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>対象デバイスはビジー状態です</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>認証に失敗しました</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>エージェントが XMPP に接続されていません</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>サーバーから予期しないエラー メッセージを受信しました</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>デバイスに接続しています...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>ピアツーピア モードで接続しました</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>リレー モードで接続しました</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>デバイスの接続を確認しています...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>接続中</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>接続済み</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>切断済み</translation>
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
        <translation>リレー</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>カーテン モードは現在利用できません。しばらくしてからもう一度お試しください</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>初期化しています</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>現在のバージョンの %1 は、指定された TakeOver リンクの形式をサポートしていません。
%1 を更新するか、管理者にお問い合わせください。</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>セキュリティ ポリシーにより、カーテン モードは利用できません</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>このデバイスはカーテン モードをサポートしていません</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>カーテン モードの有効化中にエラーが発生しました</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>%1 の新しいバージョンが利用可能です。Orvodesk で [デバイス リスト] に移動し、お使いの&lt;br/&gt; コンピューターを選択して [Takeover] ボタンを使用し、更新された %2 をダウンロードしてインストールしてください。</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>デバイス: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>状態: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>接続: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>セッション時間: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>拡大/縮小</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>元のサイズ</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全画面表示</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>最適なサイズ</translation>
    </message>
</context>
</TS>
