#include "support/engine_sql.hpp"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/db/query.hpp"
#include "platform/rtl/errors.hpp"
#include "support/database_fixture.hpp"
#include "support/multi_station.hpp"
#include "support/pg_databases.hpp"
#include "support/sql.hpp"

namespace zpk::test {

void refuse_rows(const std::string& name, const std::string& table, const std::string& event,
                 const std::string& column, const std::string& value) {
  std::string quoted = "'";
  for (const char ch : value) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  quoted += "'";
  if (on_postgres()) {
    // A PL/pgSQL trigger function raising for the refused row (SQLSTATE P0001).
    exec("CREATE FUNCTION " + name + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW." + column +
         " = " + quoted + " THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$");
    exec("CREATE TRIGGER " + name + " BEFORE " + event + " ON " + table + " FOR EACH ROW EXECUTE FUNCTION " +
         name + "()");
  } else {
    exec("CREATE EXCEPTION E_" + name + " 'refused by the test'");
    Tabela.IBTransaction.CommitRetaining();
    exec("CREATE TRIGGER " + name + " FOR " + table + " BEFORE " + event + " AS BEGIN IF (NEW." + column +
         " = " + quoted + ") THEN EXCEPTION E_" + name + "; END");
  }
  Tabela.IBTransaction.CommitRetaining();
}

void drop_refusal(const std::string& name, const std::string& table) {
  if (on_postgres()) {
    exec("DROP TRIGGER " + name + " ON " + table);
    exec("DROP FUNCTION " + name + "()");
  } else {
    exec("DROP TRIGGER " + name);
    Tabela.IBTransaction.CommitRetaining();
    exec("DROP EXCEPTION E_" + name);
  }
  Tabela.IBTransaction.CommitRetaining();
}

std::string unknown_column_sqlstate() {
  return on_postgres() ? "42703" : "42S22";
}

std::string unknown_table_sqlstate() {
  return on_postgres() ? "42P01" : "42S02";
}

bool names(const std::string& message, const std::string& name) {
  if (!on_postgres()) return message.find(name) != std::string::npos;
  const auto lower = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  return lower(message).find(lower(name)) != std::string::npos;
}

int other_attachments(TTIDatabase& db) {
  db.DefaultTransaction().Rollback();
  TTIQuery q(db);
  if (on_postgres()) {
    q.SQL.Add("SELECT COUNT(*) AS N FROM pg_stat_activity");
    q.SQL.Add("WHERE datname = current_database() AND pid <> pg_backend_pid()");
    q.SQL.Add("AND backend_type = 'client backend'");
  } else {
    q.SQL.Add("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS");
    q.SQL.Add("WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
  }
  q.Open();
  const int n = q.FieldByName("N").AsInteger();
  q.Close();
  db.DefaultTransaction().Rollback();
  return n;
}

namespace {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// "postgresql://user:secret@host/db" as "postgresql://user@host/db": stations
// take the password from the environment or a file, never the command line.
std::string without_password(const std::string& location) {
  const size_t scheme = location.find("://");
  if (scheme == std::string::npos) return location;
  const size_t at = location.find('@', scheme + 3);
  const size_t colon = location.find(':', scheme + 3);
  if (at == std::string::npos || colon == std::string::npos || colon > at) return location;
  return location.substr(0, colon) + location.substr(at);
}

}  // namespace

DatabaseCredentials server_credentials() {
  if (on_postgres()) return {env_text("PGUSER"), env_text("PGPASSWORD")};
  return server_location().credentials;
}

const char* password_variable() {
  return on_postgres() ? "PGPASSWORD" : "ISC_PASSWORD";
}

NewServerDatabase::NewServerDatabase(const std::string& label) {
  if (on_postgres()) {
    if (!server_configured())
      throw EZpkError("ZPK_TEST_PG_ADMIN is not set: run the tests with scripts/run-tests");
    name_ = pg_database_name(label);
    drop_pg_database(name_);  // a left-over of an earlier run with the same process id
    location_ = without_password(pg_location(name_));
    return;
  }
  const ServerLocation server = server_location();
  file_ = server.data_dir / (label + "-" + std::to_string(::getpid()) + ".fdb");
  location_ = server.location_of(file_);
}

NewServerDatabase::~NewServerDatabase() {
  try {
    if (!name_.empty()) {
      drop_pg_database(name_);
    } else {
      std::error_code ignored;
      std::filesystem::remove(file_, ignored);
    }
  } catch (...) {
    // A database left behind goes with the test server's cluster.
  }
}

bool NewServerDatabase::exists() const {
  return name_.empty() ? std::filesystem::exists(file_) : pg_database_exists(name_);
}

}  // namespace zpk::test
