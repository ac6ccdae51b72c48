<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>ActionsMenu</name>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Ctrl+Alt+Del gönder</translation>
    </message>
    <message>
        <source>Lock Session</source>
        <translation>Oturumu kilitle</translation>
    </message>
    <message>
        <source>Send Ctrl+Esc</source>
        <translation>Ctrl+Esc gönder</translation>
    </message>
    <message>
        <source>Send Clipboard As Keys</source>
        <translation>Panoyu tuş vuruşları olarak gönder</translation>
    </message>
    <message>
        <source>Send Special Keys</source>
        <translation>Özel tuşları gönder</translation>
    </message>
    <message>
        <source>Curtain Mode</source>
        <translation>Perde modu</translation>
    </message>
    <message>
        <source>Block User Input</source>
        <translation>Kullanıcı girişini engelle</translation>
    </message>
    <message>
        <source>Record Screen</source>
        <translation>Ekranı kaydet</translation>
    </message>
</context>
<context>
    <name>DialogButton</name>
    <message>
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>Skip All</source>
        <translation>Tümünü atla</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Atla</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Yeniden dene</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Tamam</translation>
    </message>
    <message>
        <source>Proceed</source>
        <translation>Devam et</translation>
    </message>
</context>
<context>
    <name>MultiScreenMenu</name>
    <message>
        <source>Switch Screen</source>
        <translation>Ekranı değiştir</translation>
    </message>
    <message>
        <source>All monitors</source>
        <translation>Tüm monitörler</translation>
    </message>
    <message>
        <source>Monitor %1</source>
        <translation>Monitör %1</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>Options</source>
        <translation>Seçenekler</translation>
    </message>
    <message>
        <source>Use 256 Colors</source>
        <translation>256 renk kullan</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (choose when screen colors are few)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Daha az trafik seçeneği (ekranda az renk varsa seçin)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Use CopyRect Decoding</source>
        <translation>CopyRect kod çözmeyi kullan</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Less traffic option (usually allow)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Daha az trafik seçeneği (genellikle izin verin)&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Picture Quality</source>
        <translation>Görüntü kalitesi</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Düşük</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Better quality videos are bigger in size. It takes more time and internet traffic to upload/download them.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body&gt;&lt;table&gt;&lt;tr&gt;&lt;td&gt;Daha kaliteli videoların boyutu daha büyüktür. Bunları karşıya yüklemek/indirmek daha fazla zaman ve internet trafiği gerektirir.&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>En iyi</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Sıkıştırma düzeyi</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Düşük</translation>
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
Düşük sıkıştırma istemcinin CPU yükünü azaltır, ancak 
karşıya yükleme/indirme süresini ve internet trafiğini artırır.
&lt;/p&gt;
&lt;/li&gt;
&lt;li&gt;
&lt;p&gt;
Yüksek sıkıştırma istemcinin CPU yükünü artırır, ancak
karşıya yükleme/indirme süresini ve internet trafiğini azaltır.
&lt;/p&gt;
&lt;/li&gt;
&lt;/ul&gt;
&lt;/body&gt;
&lt;/html&gt;</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Yüksek</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Kaydet</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Enable Audio</source>
        <translation>Sesi etkinleştir</translation>
    </message>
</context>
<context>
    <name>SkvViewer::RfbHandler</name>
    <message>
        <source>kvr url is not valid</source>
        <translation>kvr URL&apos;si geçerli değil</translation>
    </message>
    <message>
        <source>Device is offline or inaccessible</source>
        <translation>Cihaz çevrimdışı veya erişilemiyor</translation>
    </message>
    <message>
        <source>Device rejected connection. Takeover again...</source>
        <translation>Cihaz bağlantıyı reddetti. Lütfen devralmayı yeniden başlatın...</translation>
    </message>
    <message>
        <source>Another viewer is already connected to target device</source>
        <translation>Hedef cihaza zaten başka bir görüntüleyici bağlı</translation>
    </message>
    <message>
        <source>Access denied</source>
        <translation>Erişim reddedildi</translation>
    </message>
    <message>
        <source>Target sent unexpected answer</source>
        <translation>Hedef cihaz beklenmeyen bir yanıt gönderdi</translation>
    </message>
    <message>
        <source>Not connected to XMPP server</source>
        <translation>XMPP sunucusuna bağlı değil</translation>
    </message>
    <message>
        <source>Establishing connection...</source>
        <translation>Bağlantı kuruluyor...</translation>
    </message>
    <message>
        <source>Starting SKV session...</source>
        <translation>SKV oturumu başlatılıyor...</translation>
    </message>
    <message>
        <source>The connection to the device was closed</source>
        <translation>Cihazla bağlantı kapatıldı</translation>
    </message>
    <message>
        <source>The device did not open the connection in time</source>
        <translation>Cihaz bağlantıyı zamanında açmadı</translation>
    </message>
    <message>
        <source>The device&apos;s screen did not answer</source>
        <translation>Cihazın ekranı yanıt vermedi</translation>
    </message>
    <message>
        <source>Skv server connection error</source>
        <translation>Skv sunucusu bağlantı hatası</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Hata: %1</translation>
    </message>
</context>
<context>
    <name>SkvViewerWindow</name>
    <message>
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message>
        <source>Waiting for approval...</source>
        <translation>Onay bekleniyor...</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Bağlantı hatası</translation>
    </message>
    <message>
        <source>Skv connection error</source>
        <translation>Skv bağlantı hatası</translation>
    </message>
    <message>
        <source>Target busy</source>
        <translation>Hedef cihaz meşgul</translation>
    </message>
    <message>
        <source>Authentication failed</source>
        <translation>Kimlik doğrulama başarısız oldu</translation>
    </message>
    <message>
        <source>Agent not connected to Xmpp</source>
        <translation>Aracı XMPP&apos;ye bağlı değil</translation>
    </message>
    <message>
        <source>Unexpected server error message</source>
        <translation>Sunucudan beklenmeyen hata iletisi</translation>
    </message>
    <message>
        <source>Connecting to device...</source>
        <translation>Cihaza bağlanılıyor...</translation>
    </message>
    <message>
        <source>Connected in Peer-to-Peer mode</source>
        <translation>Eşler arası modda bağlandı</translation>
    </message>
    <message>
        <source>Connected in Relay mode</source>
        <translation>Aktarma modunda bağlandı</translation>
    </message>
    <message>
        <source>Access deny</source>
        <translation>Erişim reddedildi</translation>
    </message>
    <message>
        <source>Checking device connection...</source>
        <translation>Cihaz bağlantısı denetleniyor...</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Bağlanıyor</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Bağlandı</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Bağlantı kesildi</translation>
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
        <translation>Aktarma</translation>
    </message>
    <message>
        <source>Curtain mode is currently not available. Please try again later</source>
        <translation>Perde modu şu anda kullanılamıyor. Lütfen daha sonra yeniden deneyin</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Başlatılıyor</translation>
    </message>
    <message>
        <source>Current version of %1 doesn&apos;t support the format of TakeOver link provided.
Please update %1 or contact your administrator.</source>
        <translation>%1 uygulamasının geçerli sürümü, sağlanan TakeOver bağlantısının biçimini desteklemiyor.
Lütfen %1 uygulamasını güncelleyin veya yöneticinize başvurun.</translation>
    </message>
    <message>
        <source>Curtain mode is not available due to security policies</source>
        <translation>Perde modu güvenlik ilkeleri nedeniyle kullanılamıyor</translation>
    </message>
    <message>
        <source>Curtain mode is not supported by the device</source>
        <translation>Perde modu cihaz tarafından desteklenmiyor</translation>
    </message>
    <message>
        <source>An error occurred while activating the curtain mode</source>
        <translation>Perde modu etkinleştirilirken bir hata oluştu</translation>
    </message>
    <message>
        <source>A new version of %1 is available. In Orvodesk go to Device List, select your&lt;br/&gt; computer and use the Takeover button to download and install the updated %2 version.</source>
        <translation>%1 uygulamasının yeni bir sürümü kullanıma sunuldu. Orvodesk&apos;te Cihaz Listesi&apos;ne gidin,&lt;br/&gt; bilgisayarınızı seçin ve güncellenmiş %2 sürümünü indirip yüklemek için Takeover düğmesini kullanın.</translation>
    </message>
    <message>
        <source>Device: </source>
        <translation>Cihaz: </translation>
    </message>
    <message>
        <source>Status: </source>
        <translation>Durum: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Bağlantı: </translation>
    </message>
    <message>
        <source>Session Duration: </source>
        <translation>Oturum süresi: </translation>
    </message>
</context>
<context>
    <name>ViewMenu</name>
    <message>
        <source>Scaled</source>
        <translation>Ölçeklendirilmiş</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Orijinal</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Tam ekran</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>En iyi sığdırma</translation>
    </message>
</context>
</TS>
