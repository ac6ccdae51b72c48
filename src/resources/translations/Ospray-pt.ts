<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Enviar Ctrl+Alt+Del</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Bloquear sessão</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Enviar Ctrl+Esc</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Enviar área de transferência como teclas</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Enviar teclas especiais</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Modo cortina</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Bloquear entrada do usuário</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Gravar tela</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Ignorar tudo</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Prosseguir</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Alternar tela</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Todos os monitores</translation>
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
        <translation>Opções</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>Usar 256 cores</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opção de menor tráfego (escolha quando a tela tiver poucas cores)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>Usar decodificação CopyRect</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Opção de menor tráfego (geralmente permitida)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Qualidade da imagem</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Baixa</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Vídeos de melhor qualidade são maiores. O upload/download deles exige mais tempo e mais tráfego de internet.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>Ótima</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Nível de compactação</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Baixo</translation>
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
A compactação baixa reduz a carga de CPU do cliente, mas 
aumenta o tempo de upload/download e o tráfego de internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
A compactação alta aumenta a carga de CPU do cliente, mas
reduz o tempo de upload/download e o tráfego de internet.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Alto</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Ativar áudio</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>A URL kvr não é válida</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>O dispositivo está offline ou inacessível</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>O dispositivo recusou a conexão. Faça a tomada de controle novamente...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Outro visualizador já está conectado ao dispositivo de destino</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Acesso negado</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>O dispositivo de destino enviou uma resposta inesperada</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>Não conectado ao servidor XMPP</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Estabelecendo conexão...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>Iniciando sessão SKV...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>A conexão com o dispositivo foi encerrada</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>O dispositivo não abriu a conexão a tempo</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>A tela do dispositivo não respondeu</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Erro de conexão com o servidor Skv</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Erro: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Nenhum</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Aguardando aprovação...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Erro de conexão</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Erro de conexão Skv</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Dispositivo de destino ocupado</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Falha na autenticação</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>O agente não está conectado ao XMPP</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Mensagem de erro inesperada do servidor</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Conectando ao dispositivo...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Conectado no modo ponto a ponto</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Conectado no modo de retransmissão</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Acesso negado</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Verificando a conexão do dispositivo...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Conectando</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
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
        <translation>Retransmissão</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>O modo cortina não está disponível no momento. Tente novamente mais tarde</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Inicializando</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>A versão atual do %1 não oferece suporte ao formato do link TakeOver fornecido.
Atualize o %1 ou entre em contato com o administrador.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>O modo cortina não está disponível devido às políticas de segurança</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>O modo cortina não é compatível com o dispositivo</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Ocorreu um erro ao ativar o modo cortina</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>Uma nova versão do %1 está disponível. No Orvodesk, acesse a Lista de dispositivos, selecione seu&lt;br/&gt; computador e use o botão Takeover para baixar e instalar a versão atualizada do %2.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Dispositivo: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Status: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Conexão: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Duração da sessão: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Dimensionado</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Tela cheia</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Melhor ajuste</translation>
    </message>
</context>
</TS>
