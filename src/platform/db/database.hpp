// TTIDatabase: one attachment to a database (charset UTF8). A plain file path
// opens a Firebird database in this process through the embedded engine;
// "host:path" or "host/port:path" talks to a Firebird server;
// "postgresql://user:password@host:port/database" to a PostgreSQL server.
// Statements are written in Firebird's dialect 3 and prepared once per
// attachment and text, in a small cache.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database_error.hpp"
#include "platform/db/transaction.hpp"

namespace zpk {

namespace detail {
class Connection;
}

// Server credentials; empty fields are taken from ISC_USER / ISC_PASSWORD.
struct DatabaseCredentials {
  std::string user;
  std::string password;
};

// How a new database file is made.
struct DatabaseCreateOptions {
  int page_size = 8192;
  // Off only for throw-away databases: a crash may then lose committed work.
  bool forced_writes = true;
};

class TTIDatabase {
 public:
  TTIDatabase();
  // Closes the attachment: open transactions are rolled back, never committed.
  ~TTIDatabase();
  TTIDatabase(const TTIDatabase&) = delete;
  TTIDatabase& operator=(const TTIDatabase&) = delete;

  // The location (file path or host:path) and credentials used by Open.
  void SetDatabaseName(std::string location) { settings_location_ = std::move(location); }
  const std::string& DatabaseName() const { return settings_location_; }
  void SetCredentials(DatabaseCredentials credentials) { credentials_ = std::move(credentials); }
  const DatabaseCredentials& Credentials() const { return credentials_; }
  // Seconds a server has to answer when Open attaches (15 by default); a
  // server that lets them pass is reported by host and port. 0 leaves it to
  // the client's configuration (ConnectionTimeout, 180 s unless changed).
  // Raises EDatabaseError (usage) for a negative value.
  void SetConnectTimeout(int seconds);
  int ConnectTimeout() const { return connect_timeout_; }

  // Attaches with the current settings (nothing when already attached);
  // raises EDatabaseError when the database cannot be opened.
  void Open();
  // Rolls back every open transaction of this attachment and detaches.
  void Close() noexcept;
  bool Connected() const { return connection_ != nullptr; }

  // Copies the settings of `source` and attaches: a second, independent
  // connection to the same database.
  void GetDatabase(const TTIDatabase& source);

  // The transaction that queries without one of their own use (the read and
  // update transaction); the attachment's own one unless SetTransaction named another.
  TTITransaction& DefaultTransaction();
  void SetTransaction(TTITransaction& transaction);
  // Options of the default transaction (AutoCommit, lock timeout).
  TTITransaction::TOptions& TxOptions() { return DefaultTransaction().Options; }

  // Creates a database file at `location` with charset UTF8 and dialect 3,
  // and stays attached to it; raises EDatabaseError when it exists or cannot be made.
  void create_database(const std::string& location, const DatabaseCredentials& credentials = {},
                       const DatabaseCreateOptions& options = {});
  // Drops the attached database (its file is deleted) and detaches.
  void drop_database();

  // Runs one statement as written (no parameters, no cache) in the default
  // transaction; schema changes go this way.
  void execute_direct(std::string_view sql);
  // Runs a script (statements ended by ";", SET TERM understood), committing
  // after each statement so that later ones see earlier schema changes. On
  // PostgreSQL its stored routines are replaced by the files <NAME>.sql of
  // `psql_folder` (their PL/pgSQL versions).
  void execute_script(std::string_view script, const std::filesystem::path& psql_folder = {});

  // Whether a table of this name (upper case, as the schema writes it) exists.
  bool table_exists(const std::string& table);
  // True when attached to PostgreSQL (the data module's driver is then "POSTGRES").
  bool is_postgres() const;

  // Whether a SELECT whose compared string literals can be bound runs as one
  // cached statement shape (on by default).
  void set_auto_parameterize(bool on);
  bool auto_parameterize() const { return auto_parameterize_; }
  void set_statement_cache_capacity(size_t capacity);
  size_t cached_statements() const;
  void clear_statement_cache();

  // The engine connection (for the layer's own code, and through
  // detail/engine_handles.hpp for benchmarks); raises EDatabaseError when not connected.
  detail::Connection& connection() const;

 private:
  friend class TTITransaction;
  void register_transaction(TTITransaction* t);
  void unregister_transaction(TTITransaction* t) noexcept;
  void apply_settings();

  std::string settings_location_;
  DatabaseCredentials credentials_;
  int connect_timeout_ = 15;
  bool auto_parameterize_ = true;
  size_t cache_capacity_ = 256;
  std::unique_ptr<detail::Connection> connection_;
  std::vector<TTITransaction*> transactions_;  // every transaction bound to this database
  std::unique_ptr<TTITransaction> own_transaction_;
  TTITransaction* default_transaction_ = nullptr;
};

}  // namespace zpk
