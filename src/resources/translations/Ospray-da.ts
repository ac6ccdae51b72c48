<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da_DK">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Send Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Lås session</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Send Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Send udklipsholder som tastetryk</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Send specialtaster</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Gardintilstand</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Bloker brugerinput</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Optag skærm</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Annuller</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Spring alle over</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Spring over</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Prøv igen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Fortsæt</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Skift skærm</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Alle skærme</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Skærm %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Indstillinger</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Brug 256 farver</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Mindre datatrafik (vælg denne, når skærmen har få farver)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Brug CopyRect-afkodning</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Mindre datatrafik (normalt tilladt)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Billedkvalitet</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Ringe</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Videoer i bedre kvalitet fylder mere. Det tager længere tid og kræver mere internettrafik at uploade/downloade dem.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Bedst</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Komprimeringsniveau</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Lav</translation>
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
Lav komprimering mindsker klientens CPU-belastning, men 
øger upload-/downloadtiden og internettrafikken.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Høj komprimering øger klientens CPU-belastning, men
mindsker upload-/downloadtiden og internettrafikken.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Høj</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Gem</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Aktivér lyd</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr-URL&apos;en er ugyldig</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Enheden er offline eller utilgængelig</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Enheden afviste forbindelsen. Foretag overtagelsen igen...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>En anden viewer er allerede forbundet til målenheden</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Adgang nægtet</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Målenheden sendte et uventet svar</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Ikke forbundet til XMPP-serveren</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Opretter forbindelse...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Starter SKV-session...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>Forbindelsen til enheden blev lukket</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Enheden åbnede ikke forbindelsen i tide</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Enhedens skærm svarede ikke</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Fejl i forbindelsen til Skv-serveren</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Fejl: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Ingen</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Venter på godkendelse...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Forbindelsesfejl</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv-forbindelsesfejl</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Målenheden er optaget</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Godkendelsen mislykkedes</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>Agenten er ikke forbundet til XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Uventet fejlmeddelelse fra serveren</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Opretter forbindelse til enheden...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Forbundet i peer-to-peer-tilstand</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Forbundet i relætilstand</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Adgang nægtet</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Kontrollerer forbindelsen til enheden...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Forbinder</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Forbundet</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Afbrudt</translation>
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
        <translation>Relæ</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Gardintilstand er ikke tilgængelig i øjeblikket. Prøv igen senere</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Initialiserer</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>Den aktuelle version af %1 understøtter ikke formatet på det angivne TakeOver-link.
Opdater %1, eller kontakt din administrator.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Gardintilstand er ikke tilgængelig på grund af sikkerhedspolitikker</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Gardintilstand understøttes ikke af enheden</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Der opstod en fejl under aktivering af gardintilstand</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Der findes en ny version af %1. Gå til Enhedsliste i Orvodesk, vælg din&lt;br/&gt; computer, og brug knappen Takeover til at downloade og installere den opdaterede version af %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Enhed: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Forbindelse: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Sessionsvarighed: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Skaleret</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Fuld skærm</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Bedste tilpasning</translation>
    </message>
</context>
</TS>
