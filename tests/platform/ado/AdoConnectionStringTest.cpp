// OLE DB -> ODBC connection strings, and what reaches a SQL Server listener.
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoError.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

ConnectionSpec Login(const QString& source, const QString& db, const QString& user, const QString& pw) {
  ConnectionSpec s;
  s.provider = QStringLiteral("SQLOLEDB.1");
  s.dataSource = source;
  if (!db.isNull()) s.initialCatalog = db;
  s.userId = user;
  s.password = pw;
  return s;
}

ConnectionSpec Windows(const QString& source, const QString& db) {
  ConnectionSpec s = Login(source, db, {}, {});
  s.integratedSecurity = true;
  return s;
}

OdbcDriverChoice Driver(const char* name, bool freeTds, const char* extra = "") {
  OdbcDriverChoice d;
  d.driver = QLatin1String(name);
  d.freeTds = freeTds;
  d.extraOptions = QLatin1String(extra);
  return d;
}

const char* kTail = ";TDS_Version={7.4};ClientCharset={UTF-8};";

}  // namespace

TEST(AdoConnectionString, TranslatesToOdbc) {
  struct Case {
    const char* what;
    ConnectionSpec spec;
    OdbcDriverChoice driver;
    QString expected;
  };
  const QString tail = QLatin1String(kTail);
  const Case cases[] = {
      {"sql login", Login("srv", "Sales", "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv};Port={1433};Database={Sales};UID={sa};PWD={pw}" + tail},
      {"named instance: port from the browser", Login("srv\\SQL2019", "Sales", "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv\\SQL2019};Database={Sales};UID={sa};PWD={pw}" + tail},
      {"host,port", Login("10.0.0.5,1500", "Sales", "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={10.0.0.5};Port={1500};Database={Sales};UID={sa};PWD={pw}" + tail},
      {"local server", Login("(local)", "Sales", "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={localhost};Port={1433};Database={Sales};UID={sa};PWD={pw}" + tail},
      {"no catalog: server default", Login("srv", QString(), "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv};Port={1433};UID={sa};PWD={pw}" + tail},
      {"empty catalog", Login("srv", "", "sa", "pw"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv};Port={1433};UID={sa};PWD={pw}" + tail},
      {"password with ; = }", Login("srv", "Sales", "sa", "a;b=c}d"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv};Port={1433};Database={Sales};UID={sa};PWD={a;b=c}}d}" + tail},
      {"windows authentication", Windows("srv", "Sales"), Driver("FreeTDS", true),
       "Driver={FreeTDS};Server={srv};Port={1433};Database={Sales};Trusted_Connection={Yes}" + tail},
      {"other driver: instance and port in Server", Login("srv\\inst,1500", "Sales", "sa", "pw"),
       Driver("ODBC Driver 18 for SQL Server", false, "TrustServerCertificate=Yes"),
       "Driver={ODBC Driver 18 for SQL Server};Server={srv\\inst,1500};Database={Sales};UID={sa};PWD={pw};"
       "TrustServerCertificate=Yes;"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildOdbcConnectionString(c.spec, c.driver), c.expected) << c.what;
}

TEST(AdoConnectionString, RawBracesForFreeTdsThatKeepsDoubledBraces) {
  OdbcDriverChoice freeTds = Driver("FreeTDS", true);
  freeTds.rawBraces = true;
  EXPECT_EQ(BuildOdbcConnectionString(Login("srv", "", "sa", "a;b=c}d"), freeTds),
            "Driver={FreeTDS};Server={srv};Port={1433};UID={sa};PWD={a;b=c}d}" + QLatin1String(kTail));
  try {
    BuildOdbcConnectionString(Login("srv", "", "sa", "x};y"), freeTds);
    FAIL() << "a value with }; cannot travel raw";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adoErrFail);
  }
}

TEST(AdoConnectionString, ParsesTheOleDbForm) {
  struct Case {
    const char* text;
    QString source, catalog, user, password;
    bool hasCatalog, integrated;
  };
  const Case cases[] = {
      {"Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=Sales;Password=pw;User ID=sa",
       "srv", "Sales", "sa", "pw", true, false},
      {"Provider=SQLNCLI11;Persist Security Info=False;Data Source=srv\\inst;Integrated Security=SSPI", "srv\\inst",
       "", "", "", false, true},
      {"Provider=MSOLEDBSQL;Persist Security Info=False;Data Source=srv;Initial Catalog=;Password=pw;User ID=sa", "srv",
       "", "sa", "pw", true, false},
      // ';' and '=' inside the password: the stray segment is not a keyword.
      {"Provider=SQLOLEDB.1;Data Source=srv;Password=a;b=c;User ID=sa", "srv", "", "sa", "a;b=c", false, false},
      {"Provider=SQLOLEDB.1;Data Source=srv;Password=x}y{;User ID=sa", "srv", "", "sa", "x}y{", false, false},
      {"Provider=SQLOLEDB.1;Data Source=srv;Password=\"q;\"\"r\";User ID=sa", "srv", "", "sa", "q;\"r", false, false},
      {"provider=SQLOLEDB.1;DATA SOURCE=srv;user id=sa;pwd=pw", "srv", "", "sa", "pw", false, false},
  };
  for (const Case& c : cases) {
    const ConnectionSpec s = ParseOleDbConnectionString(QLatin1String(c.text));
    EXPECT_EQ(s.dataSource, c.source) << c.text;
    EXPECT_EQ(s.initialCatalog.has_value(), c.hasCatalog) << c.text;
    EXPECT_EQ(s.initialCatalog.value_or(QString()), c.catalog) << c.text;
    EXPECT_EQ(s.userId, c.user) << c.text;
    EXPECT_EQ(s.password, c.password) << c.text;
    EXPECT_EQ(s.integratedSecurity, c.integrated) << c.text;
  }
}

TEST(AdoConnectionString, BuildsTheProgramsFormInItsKeyOrder) {
  EXPECT_EQ(BuildOleDbConnectionString(Login("srv", "Sales", "sa", "pw")),
            "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=Sales;Password=pw;"
            "User ID=sa");
  EXPECT_EQ(BuildOleDbConnectionString(Windows("srv", QString())),
            "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Integrated Security=SSPI");
  EXPECT_EQ(BuildOleDbConnectionString(Login("srv", "", "sa", "pw")),
            "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=;Password=pw;User ID=sa");
}

TEST(AdoConnectionString, TellsOdbcStringsApart) {
  EXPECT_TRUE(IsOdbcConnectionString(QStringLiteral("Driver=SQLite3;Database=/tmp/x.db")));
  EXPECT_TRUE(IsOdbcConnectionString(QStringLiteral("DSN=sales;UID=sa")));
  EXPECT_FALSE(IsOdbcConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Integrated Security=SSPI")));
}

TEST(AdoConnectionString, DriverComesFromTheOverride) {
  SetOdbcDriverOverride(QStringLiteral("ODBC Driver 18 for SQL Server"));
  EXPECT_FALSE(CurrentOdbcDriver().freeTds);
  EXPECT_EQ(CurrentOdbcDriver().driver, QStringLiteral("ODBC Driver 18 for SQL Server"));
  SetOdbcDriverOverride(QString());
  if (qEnvironmentVariableIsEmpty("QVX_ODBC_DRIVER")) {
    EXPECT_TRUE(CurrentOdbcDriver().freeTds);
  }
}

// ---- the seam -------------------------------------------------------------------

namespace {

class NullSession : public AdoBackendSession {
 public:
  std::unique_ptr<AdoBackendResults> Execute(const AdoStatement&) override { return nullptr; }
  void Cancel() override {}
  QString CurrentDatabase() override { return QStringLiteral("stand-in"); }
  QStringList PrimaryKeyColumns(const QString&, const QString&, const QString&) override { return {}; }
  std::unique_ptr<AdoBackendResults> Tables(const QString&, const QString&, const QString&, const QString&) override {
    return nullptr;
  }
  QString SourceName() const override { return QStringLiteral("stand-in"); }
};

}  // namespace

TEST(AdoBackendSeam, FactoryGetsTheStructuredSpecWithTheRawPassword) {
  std::optional<AdoConnectTarget> seen;
  SetAdoBackendFactory([&seen](const AdoConnectTarget& t) -> std::unique_ptr<AdoBackendSession> {
    if (!t.spec || t.spec->dataSource != QLatin1String("standin")) return nullptr;
    seen = t;
    return std::make_unique<NullSession>();
  });
  auto cn = std::make_shared<AdoConnection>();
  cn->SetConnectionSpec(Login("standin", "Sales", "sa", "p;w}=d;User ID=x"));
  cn->SetConnectionTimeout(0);
  cn->Open();
  SetAdoBackendFactory({});

  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->spec->password, QStringLiteral("p;w}=d;User ID=x"));
  EXPECT_EQ(seen->spec->userId, QStringLiteral("sa"));
  EXPECT_EQ(seen->loginTimeoutSeconds, 15);  // never 0
  EXPECT_EQ(cn->DefaultDatabase(), QStringLiteral("stand-in"));
}

// ---- FreeTDS against a listener ---------------------------------------------------

namespace {

// A listening socket on 127.0.0.1 with a free port.
struct Listener {
  int fd = -1;
  quint16 port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadAll(int fd, char* buf, size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, buf, n, 0);
    if (got <= 0) return false;
    buf += got;
    n -= size_t(got);
  }
  return true;
}

// One TDS packet: type and payload.
bool ReadPacket(int fd, quint8* type, QByteArray* payload) {
  char header[8];
  if (!ReadAll(fd, header, 8)) return false;
  *type = quint8(header[0]);
  const int length = (quint8(header[2]) << 8) | quint8(header[3]);
  payload->resize(length - 8);
  return ReadAll(fd, payload->data(), size_t(payload->size()));
}

QString Utf16At(const QByteArray& login, int fieldOffset, bool password) {
  const int offset = quint8(login[fieldOffset]) | (quint8(login[fieldOffset + 1]) << 8);
  const int chars = quint8(login[fieldOffset + 2]) | (quint8(login[fieldOffset + 3]) << 8);
  QByteArray bytes = login.mid(offset, chars * 2);
  if (password)
    for (char& b : bytes) {
      const quint8 x = quint8(b) ^ 0xA5;
      b = char(((x & 0x0F) << 4) | (x >> 4));
    }
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), chars);
}

}  // namespace

TEST(AdoFreeTds, UserPasswordAndDatabaseReachTheServerIntact) {
  Listener server;
  ASSERT_EQ(::listen(server.fd, 1), 0);
  QString user, password, database;
  std::thread fake([&] {
    pollfd waiting{server.fd, POLLIN, 0};
    if (::poll(&waiting, 1, 5000) != 1) return;
    const int c = ::accept(server.fd, nullptr, nullptr);
    if (c < 0) return;
    quint8 type = 0;
    QByteArray payload;
    if (ReadPacket(c, &type, &payload) && type == 0x12) {
      // Pre-login answer: version 15.0, no encryption.
      const unsigned char reply[] = {0x04, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00,  // header, 26 bytes
                                     0x00, 0x00, 0x0B, 0x00, 0x06,                    // VERSION at 11, 6 bytes
                                     0x01, 0x00, 0x11, 0x00, 0x01,                    // ENCRYPTION at 17, 1 byte
                                     0xFF,                                            // end of options
                                     0x0F, 0x00, 0x07, 0xD0, 0x00, 0x00,              // 15.0.2000
                                     0x02};                                           // ENCRYPT_NOT_SUP
      ::send(c, reply, sizeof(reply), 0);
      if (ReadPacket(c, &type, &payload) && type == 0x10) {
        user = Utf16At(payload, 40, false);
        password = Utf16At(payload, 44, true);
        database = Utf16At(payload, 68, false);
      }
    }
    ::close(c);
  });

  auto cn = std::make_shared<AdoConnection>();
  cn->SetConnectionSpec(Login(QStringLiteral("127.0.0.1,%1").arg(server.port), "my;db}", "us=er;", "p;w}d=x{"));
  cn->SetConnectionTimeout(5);
  EXPECT_THROW(cn->Open(), AdoError);  // the listener hangs up after the login packet
  fake.join();
  EXPECT_EQ(user, QStringLiteral("us=er;"));
  EXPECT_EQ(password, QStringLiteral("p;w}d=x{"));
  EXPECT_EQ(database, QStringLiteral("my;db}"));
}

TEST(AdoFreeTds, NothingListeningFailsWithNoServerErrorWithinTheTimeout) {
  quint16 port = 0;
  {
    Listener probe;  // bound, never listening, then closed: nothing answers there
    port = probe.port;
  }
  auto cn = std::make_shared<AdoConnection>();
  cn->SetConnectionSpec(Login(QStringLiteral("127.0.0.1,%1").arg(port), "master", "sa", "pw"));
  cn->SetConnectionTimeout(3);
  QElapsedTimer timer;
  timer.start();
  try {
    cn->Open();
    FAIL() << "connected to nothing";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adoErrFail);
    EXPECT_TRUE(e.description.contains(QStringLiteral("Unable to connect"))) << e.description.toStdString();
    EXPECT_FALSE(e.description.startsWith(QLatin1Char('[')));
  }
  EXPECT_LT(timer.elapsed(), 3000);
  EXPECT_EQ(cn->State(), adStateClosed);
}
