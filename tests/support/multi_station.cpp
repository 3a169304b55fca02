#include "support/multi_station.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/errors.hpp"
#include "support/database_fixture.hpp"
#include "support/pg_databases.hpp"

namespace zpk::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path work_dir() {
  fs::path dir = fs::path(ZPK_BINARY_DIR) / "test-databases";
  fs::create_directories(dir);
  return dir;
}

// Host and port of a location prefix: "host/port" or "host" (the default port).
void split_prefix(const std::string& prefix, std::string& host, std::string& port) {
  const size_t slash = prefix.rfind('/');
  host = slash == std::string::npos ? prefix : prefix.substr(0, slash);
  port = slash == std::string::npos ? "3050" : prefix.substr(slash + 1);
}

// Empty when a TCP connection to host:port succeeds within `timeout`, else the reason.
std::string try_connect(const std::string& host, const std::string& port, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    return "cannot resolve " + host + ": " + ::gai_strerror(rc);
  }
  std::string problem = "nothing answers";
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 ? 0 : -1;
      int error = rc == 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof error;
      if (rc == 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      errno = error;
      rc = error == 0 ? 0 : -1;
    }
    if (rc != 0) problem = std::strerror(errno);
    ::close(fd);
    if (rc == 0) {
      ::freeaddrinfo(found);
      return {};
    }
  }
  ::freeaddrinfo(found);
  return problem;
}

}  // namespace

bool server_configured() {
  if (on_postgres()) return !env_text("ZPK_TEST_PG_ADMIN").empty();
  return !env_text("ZPK_TEST_SERVER").empty();
}

ServerLocation server_location() {
  ServerLocation server;
  server.prefix = env_text("ZPK_TEST_SERVER");
  if (server.prefix.empty()) {
    throw EZpkError("ZPK_TEST_SERVER is not set: run the tests with scripts/run-tests");
  }
  const std::string data = env_text("ZPK_TEST_SERVER_DATA");
  server.data_dir = data.empty() ? work_dir() : fs::path(data);
  server.credentials = {env_text("ISC_USER"), env_text("ISC_PASSWORD")};
  return server;
}

std::string server_problem() {
  if (on_postgres()) {
    if (!server_configured()) return "ZPK_TEST_PG_ADMIN is not set: run the tests with scripts/run-tests";
    try {
      PgConnection probe(pg_admin_location());
      return {};
    } catch (const PgError& e) {
      return std::string("the test PostgreSQL server (ZPK_TEST_PG_ADMIN) does not answer: ") + e.what() +
             "; is scripts/pgserver running?";
    }
  }
  if (!server_configured()) return "ZPK_TEST_SERVER is not set: run the tests with scripts/run-tests";
  std::string host, port;
  split_prefix(server_location().prefix, host, port);
  const std::string problem = try_connect(host, port, 5000ms);
  if (problem.empty()) return {};
  return "the test Firebird server at " + host + "/" + port +
         " (ZPK_TEST_SERVER) does not answer: " + problem + "; is scripts/fbserver running?";
}

bool server_available() {
  return server_configured() && server_problem().empty();
}

namespace {

// "postgresql://user:secret@host/db" as "postgresql://user@host/db".
std::string without_password(const std::string& location) {
  const size_t scheme = location.find("://");
  if (scheme == std::string::npos) return location;
  const size_t at = location.find('@', scheme + 3);
  const size_t slash = location.find('/', scheme + 3);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return location;
  const size_t colon = location.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return location;
  return location.substr(0, colon) + location.substr(at);
}

}  // namespace

ServerDatabase::ServerDatabase(const std::string& label) {
  if (on_postgres()) {
    // A PostgreSQL copy lives on the server already. Stations get its
    // location without the password, which libpq takes from PGPASSWORD (set
    // by scripts/pgserver's env): a command line is visible to every user.
    file_ = fresh_database(label);
    location_ = without_password(file_.string());
    return;
  }
  server_ = server_location();
  const fs::path copy = fresh_database(label);
  fs::create_directories(server_.data_dir);
  file_ = server_.data_dir / copy.filename();
  if (file_ != copy) {
    std::error_code ec;
    fs::rename(copy, file_, ec);
    if (ec) {  // another file system
      fs::copy_file(copy, file_, fs::copy_options::overwrite_existing);
      fs::remove(copy, ec);
    }
  }
  location_ = server_.location_of(file_);
}

ServerDatabase::~ServerDatabase() {
  try {
    remove_database(file_);
  } catch (...) {
    // A database left behind goes with the test server's cluster.
  }
}

void ServerDatabase::open(TTIDatabase& database) const {
  database.SetDatabaseName(location_);
  database.SetCredentials(server_.credentials);
  database.Open();
}

void ServerTest::SetUp() {
  ZPK_REQUIRE_TEST_SERVER();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  database_ = std::make_unique<ServerDatabase>(std::string(info->test_suite_name()) + "_" + info->name());
}

void ServerTest::TearDown() {
  database_.reset();
}

fs::path zpk_binary() {
  const std::string env = env_text("ZPK_BINARY");
  if (!env.empty()) return env;
  return fs::path(ZPK_BINARY_DIR) / "apps" / "zpk" / "zpk";
}

std::vector<StationResult> run_stations(int stations, const StationRun& run) {
  const fs::path program = zpk_binary();
  if (!fs::exists(program)) {
    throw EZpkError("the zpk program is missing (" + program.string() + "): build the zpk target");
  }
  DatabaseCredentials credentials = run.credentials;
  if (server_configured() && !on_postgres() && (credentials.user.empty() || credentials.password.empty())) {
    const DatabaseCredentials server = server_location().credentials;
    if (credentials.user.empty()) credentials.user = server.user;
    if (credentials.password.empty()) credentials.password = server.password;
  }
  std::vector<std::string> environment;
  // The login goes through the environment, not the command line that ps shows.
  if (!credentials.user.empty()) environment.push_back("ISC_USER=" + credentials.user);
  if (!credentials.password.empty()) environment.push_back("ISC_PASSWORD=" + credentials.password);

  std::vector<std::vector<std::string>> processes;
  for (int i = 0; i < stations; ++i) {
    std::vector<std::string> argv = {program.string(), "station", run.workload};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    for (const std::string& a :
         {std::string("--db"), run.db, std::string("--empresa"), run.empresa, std::string("--usuario"),
          run.usuario, std::string("--count"), std::to_string(run.count), std::string("--station"),
          std::to_string(i), std::string("--start-file"), std::string("{start}")}) {
      argv.push_back(a);
    }
    if (run.extra_args) {
      const std::vector<std::string> extra = run.extra_args(i);
      argv.insert(argv.end(), extra.begin(), extra.end());
    }
    processes.push_back(std::move(argv));
  }
  return run_together(processes, environment, run.timeout, nullptr, run.while_running);
}

}  // namespace zpk::test
