<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Envoyer Ctrl+Alt+Suppr</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Verrouiller la session</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Envoyer Ctrl+Échap</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Envoyer le presse-papiers sous forme de frappes</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Envoyer les touches spéciales</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Mode rideau</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Bloquer la saisie de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Enregistrer l&apos;écran</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Tout ignorer</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Continuer</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Changer d&apos;écran</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Tous les moniteurs</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Moniteur %1</translation>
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
        <translation>Utiliser 256 couleurs</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Option réduisant le trafic (à choisir lorsque l&apos;écran comporte peu de couleurs)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Utiliser le décodage CopyRect</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Option réduisant le trafic (généralement à autoriser)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Qualité d&apos;image</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Faible</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Les vidéos de meilleure qualité sont plus volumineuses. Leur envoi et leur téléchargement demandent plus de temps et de trafic Internet.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Optimale</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Niveau de compression</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Faible</translation>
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
Une compression faible réduit la charge processeur du client, mais 
augmente la durée des envois/téléchargements et le trafic Internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Une compression élevée augmente la charge processeur du client, mais
réduit la durée des envois/téléchargements et le trafic Internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Élevé</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Activer l&apos;audio</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>L&apos;URL kvr n&apos;est pas valide</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>L&apos;appareil est hors ligne ou inaccessible</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>L&apos;appareil a refusé la connexion. Veuillez relancer la prise de contrôle...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Un autre visualiseur est déjà connecté à l&apos;appareil cible</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>L&apos;appareil cible a envoyé une réponse inattendue</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Non connecté au serveur XMPP</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Établissement de la connexion...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Démarrage de la session SKV...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>La connexion à l&apos;appareil a été fermée</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>L&apos;appareil n&apos;a pas ouvert la connexion à temps</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>L&apos;écran de l&apos;appareil n&apos;a pas répondu</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Erreur de connexion au serveur Skv</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Erreur&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>En attente d&apos;approbation...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Erreur de connexion</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Erreur de connexion Skv</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Appareil cible occupé</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Échec de l&apos;authentification</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>L&apos;agent n&apos;est pas connecté à XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Message d&apos;erreur inattendu du serveur</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Connexion à l&apos;appareil...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Connecté en mode pair à pair</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Connecté en mode relais</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Vérification de la connexion à l&apos;appareil...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Connexion en cours</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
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
        <translation>Relais</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Le mode rideau n&apos;est pas disponible pour le moment. Veuillez réessayer plus tard</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Initialisation</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>La version actuelle de %1 ne prend pas en charge le format du lien TakeOver fourni.
Veuillez mettre à jour %1 ou contacter votre administrateur.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Le mode rideau n&apos;est pas disponible en raison des stratégies de sécurité</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Le mode rideau n&apos;est pas pris en charge par l&apos;appareil</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Une erreur s&apos;est produite lors de l&apos;activation du mode rideau</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Une nouvelle version de %1 est disponible. Dans Orvodesk, accédez à la liste des appareils, sélectionnez votre&lt;br/&gt; ordinateur et utilisez le bouton Takeover pour télécharger et installer la version mise à jour de %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Appareil&#xa0;: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>État&#xa0;: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Connexion&#xa0;: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Durée de la session&#xa0;: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Mis à l&apos;échelle</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Taille d&apos;origine</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Ajustement optimal</translation>
    </message>
</context>
</TS>
