// The library on PostgreSQL against its floor, and on Firebird beside it:
// Busca_Valor, one stock posting (MovimentaEstoqueProduto with commit) and
// ReservaNotaFiscal, each on a PostgreSQL database made for the run (schema,
// demo data, the rows below; dropped at exit) and on an embedded Firebird
// database filled the same way, so that one run prints both engines.
//
// The PostgreSQL floors run the statements the routine sends (as the server
// receives them after translation) through libpq, each prepared once, its
// values bound as texts of unknown type, in the library's transaction shape:
// BEGIN and the lock timeout travel with the first statement, every later
// statement sits under its own savepoint in one pipelined round trip, and the
// transaction ends with COMMIT in a round trip of its own. The "plain" floors
// drop the savepoints (one round trip per statement all the same), showing
// what Firebird's statement-level undo costs on PostgreSQL. Not in any floor:
// the translation (done once per statement text), the library's own queries
// and datasets, and decoding of the rows into Variants.
//
// Then stock postings per second from 1 and from 4 `zpk station` processes on
// the PostgreSQL database, each on an item of its own. Everything on
// PostgreSQL needs scripts/pgserver's server (ZPK_TEST_PG in the environment)
// and is skipped without it.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_database.hpp"
#include "bench_floor.hpp"
#include "bench_pg_floor.hpp"
#include "billing/nota_fiscal.hpp"
#include "foundation/lookups.hpp"
#include "foundation/session.hpp"
#include "inventory/estoque.hpp"
#include "platform/db/database.hpp"
#include "platform/db/detail/engine_handles.hpp"
#include "platform/db/query.hpp"
#include "platform/tabela/schema_setup.hpp"
#include "platform/tabela/tabela.hpp"
#include "support/station_processes.hpp"

namespace {

using namespace zpk;
namespace fs = std::filesystem;

constexpr int kCustomers = 10000;
constexpr int kLookups = 5000;
constexpr int kPostings = 2000;
constexpr int kReservations = 2000;
constexpr int kStationPostings = 300;
constexpr int kMaxStations = 4;

// Customer codes of the look-ups: "BV0000".."BV9999", clear of the demo data's.
std::string customer(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "BV%04d", i % kCustomers);
  return buf;
}

// Runs a statement without parameters on the database being filled.
void exec(TTIDatabase& db, const std::string& sql) {
  TTIQuery q(db);
  q.SQL.Add(sql);
  q.ExecSQL();
}

// The same rows on both engines: the demo data, 10,000 customers, the product
// the postings alternate on (a large balance), one product per station, and a
// few invoices of series 9 for the used-number check to look at.
void fill(TTIDatabase& db) {
  seed_demo_data(db, find_schema_dir());
  {
    TTIQuery q(db);
    q.SQL.Add("INSERT INTO ENTIDADE_001 (CODCLI, NOME) VALUES (:CODCLI, :NOME)");
    for (int i = 0; i < kCustomers; ++i) {
      q.ParamByName("CODCLI").AsString = customer(i);
      q.ParamByName("NOME").AsString = "CLIENTE " + customer(i);
      q.ExecSQL();
    }
  }
  std::vector<std::string> produtos{"BENCH"};
  for (int i = 0; i < kMaxStations; ++i) produtos.push_back("BST-" + std::to_string(i));
  for (const std::string& p : produtos) {
    exec(db, "INSERT INTO PRODUTO_001 (CODIGO, ESTOQUE, CUSTO, PRECO, UNIDADE) VALUES ('" + p +
                 "', 'S', 4, 9, 'M')");
    exec(db, "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, TIPO, DEPOSITO, LOTE, QUANTIDADE) VALUES ('" + p +
                 "', '01', '0', '1', '0001', '000000', 1000000)");
  }
  TTIQuery q(db);
  q.SQL.Add("INSERT INTO NOTA_001 (FATURA, SERIE, LOTE_NFE) VALUES (:F, '9', :L)");
  for (int i = 0; i < 200; ++i) {
    q.ParamByName("F").AsString = std::to_string(900000 + i);
    q.ParamByName("L").AsInteger = i;
    q.ExecSQL();
  }
}

// --- the two databases --------------------------------------------------------

// The PostgreSQL database of the run, beside ZPK_TEST_PG's on the same server;
// `problem` says why there is none.
struct PgDatabase {
  std::string problem;
  std::string location;

  PgDatabase() {
    const char* test = std::getenv("ZPK_TEST_PG");
    if (test == nullptr || *test == '\0') {
      problem = "skipped: ZPK_TEST_PG is not set (scripts/pgserver start, then set -a; . build/pgserver/env)";
      return;
    }
    // postgresql://user:pass@host:port/zpk_test[?options]: another database name.
    std::string base = test;
    const size_t query = base.find('?');
    const std::string options = query == std::string::npos ? "" : base.substr(query);
    base = base.substr(0, query);
    location = base.substr(0, base.rfind('/') + 1) + "zpk_bench_pg_" + std::to_string(::getpid()) + options;
    try {
      TTIDatabase setup;
      create_schema_database(setup, location, {"001"}, find_schema_dir());
      fill(setup);
      setup.DefaultTransaction().Commit();
      setup.Close();
    } catch (const std::exception& e) {
      problem = std::string("cannot make the PostgreSQL database: ") + e.what();
      location.clear();
    }
  }
  ~PgDatabase() {
    if (location.empty()) return;
    try {
      TTIDatabase db;
      db.SetDatabaseName(location);
      db.Open();
      db.drop_database();
    } catch (...) {
      // The private server's cluster is made afresh at its next start.
    }
  }
};

using PgResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

enum class Engine { none, firebird, postgres };
Engine connected = Engine::none;

bench::BenchDatabase& firebird_db() {
  static bench::BenchDatabase instance("pg-side-by-side", fill);
  return instance;
}

PgDatabase& pg_db() {
  static PgDatabase instance;
  return instance;
}

// Connects Tabela to the engine's database (made on first use); false, with
// the benchmark skipped, when PostgreSQL is not there.
bool use(Engine engine, benchmark::State& state) {
  if (engine == Engine::firebird) {
    if (connected != Engine::firebird) {
      Tabela.disconnect();
      const std::string file = firebird_db().file().string();  // connects Tabela when first made
      Tabela.disconnect();
      Tabela.connect_company(file, "001");
    }
  } else {
    PgDatabase& pg = pg_db();
    if (!pg.problem.empty()) {
      state.SkipWithError(pg.problem.c_str());
      return false;
    }
    if (connected != Engine::postgres) {
      Tabela.disconnect();
      Tabela.connect_company(pg.location, "001");
    }
  }
  connected = engine;
  vUsuario = "ADMIN";
  return true;
}

// --- the PostgreSQL floor's transaction -----------------------------------------

// Statements prepared once on a connection of their own, run in the library's
// transaction shape (see the banner); `guard` false leaves out the savepoints.
class PgFloorTransactions {
 public:
  PgFloorTransactions(const std::string& location, bool guard) : conn_(location), guard_(guard) {}

  // Prepares `sql` (PostgreSQL's dialect, $1...): its number for `run`.
  int prepare(const std::string& sql) {
    const std::string name = "zpk_pg_floor_" + std::to_string(names_.size());
    bench::pg_check(conn_.get(), PQprepare(conn_.get(), name.c_str(), sql.c_str(), 0, nullptr));
    names_.push_back(name);
    return static_cast<int>(names_.size()) - 1;
  }

  // Runs statement `n` with `values` in the open transaction (starting it
  // with this statement when none is open): its result.
  PgResultPtr run(int n, const std::vector<std::string>& values) { return send(&names_.at(n), values, true); }

  // Runs a command of the routine's own (its savepoint) as written, outside
  // any statement savepoint, starting the transaction when none is open.
  void command(const std::string& sql) { send(&sql, {}, false); }

  // Ends the open transaction (its own round trip, as the library's COMMIT).
  void commit() {
    if (open_) conn_.commit();
    open_ = false;
  }

 private:
  // One round trip: BEGIN when pending, the statement (prepared `*what`, or
  // the text `*what` when not `prepared`), under a savepoint when guarded.
  PgResultPtr send(const std::string* what, const std::vector<std::string>& values, bool prepared) {
    PGconn* c = conn_.get();
    std::vector<const char*> params(values.size());
    for (size_t i = 0; i < values.size(); ++i) params[i] = values[i].c_str();
    const bool begin = !open_;
    const bool guard = guard_ && !begin && prepared;
    if (!PQenterPipelineMode(c)) throw std::runtime_error(PQerrorMessage(c));
    int commands = 0;
    auto sent = [&](int ok) {
      if (!ok) throw std::runtime_error(PQerrorMessage(c));
      ++commands;
    };
    if (begin) {
      sent(PQsendQueryParams(c, "BEGIN ISOLATION LEVEL READ COMMITTED", 0, nullptr, nullptr, nullptr, nullptr,
                             0));
      sent(PQsendQueryParams(c, "SET LOCAL lock_timeout = '10s'", 0, nullptr, nullptr, nullptr, nullptr, 0));
    }
    if (guard)
      sent(PQsendQueryParams(c, "SAVEPOINT zpk_statement", 0, nullptr, nullptr, nullptr, nullptr, 0));
    const int main = commands;
    if (prepared) {
      sent(PQsendQueryPrepared(c, what->c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                               nullptr, 0));
    } else {
      sent(PQsendQueryParams(c, what->c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    }
    if (guard)
      sent(PQsendQueryParams(c, "RELEASE SAVEPOINT zpk_statement", 0, nullptr, nullptr, nullptr, nullptr, 0));
    if (!PQpipelineSync(c)) throw std::runtime_error(PQerrorMessage(c));
    PgResultPtr out(nullptr, PQclear);
    std::string failure;
    for (int i = 0; i < commands; ++i) {
      PgResultPtr last(nullptr, PQclear);
      while (PGresult* r = PQgetResult(c)) last.reset(r);
      const ExecStatusType st = last ? PQresultStatus(last.get()) : PGRES_FATAL_ERROR;
      if (failure.empty() && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        failure = last ? PQresultErrorMessage(last.get()) : "no result";
      }
      if (i == main) out = std::move(last);
    }
    PgResultPtr sync(PQgetResult(c), PQclear);
    PQexitPipelineMode(c);
    if (!failure.empty()) throw std::runtime_error("floor statement failed: " + failure);
    open_ = true;
    return out;
  }

  bench::PgFloorConnection conn_;
  bool guard_;
  bool open_ = false;
  std::vector<std::string> names_;
};

// Floors take range(0) = 1 for the library's savepoints, 0 without them.
const char* kGuardName = "savepoints";

// --- Busca_Valor ---------------------------------------------------------------

void BM_Busca_Valor(benchmark::State& state, Engine engine) {
  if (!use(engine, state)) return;
  int i = 0;
  for (auto _ : state) {
    Variant v = Busca_Valor("ENTIDADE", "CODCLI", "NOME", Aspas(customer(i++)), false, true);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Busca_Valor, postgres, Engine::postgres)->Iterations(kLookups);
BENCHMARK_CAPTURE(BM_Busca_Valor, firebird, Engine::firebird)->Iterations(kLookups);

// The look-up's statement as the server receives it, in the transaction the
// library's reads stay in (never committed between look-ups).
void BM_PgFloor_Busca_Valor(benchmark::State& state) {
  if (!use(Engine::postgres, state)) return;
  PgFloorTransactions floor(pg_db().location, state.range(0) != 0);
  const int lookup = floor.prepare("select NOME from ENTIDADE_001 where  1=1  and CODCLI = $1");
  int i = 0;
  for (auto _ : state) {
    PgResultPtr r = floor.run(lookup, {customer(i++)});
    benchmark::DoNotOptimize(std::string(PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : ""));
  }
  floor.commit();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PgFloor_Busca_Valor)->ArgName(kGuardName)->Arg(1)->Arg(0)->Iterations(kLookups);

// Firebird's floor: the same look-up prepared once with the key bound.
void BM_FbFloor_Busca_Valor(benchmark::State& state) {
  if (!use(Engine::firebird, state)) return;
  Firebird::CheckStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
  {
    bench::FloorStatement stmt(st, "select NOME from ENTIDADE_001 where CODCLI = ?");
    int i = 0;
    for (auto _ : state) {
      stmt.set_text(0, customer(i++));
      benchmark::DoNotOptimize(stmt.lookup() ? stmt.text(0) : std::string());
    }
  }
  st.dispose();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FbFloor_Busca_Valor)->Iterations(kLookups);

// --- one stock posting ------------------------------------------------------------

// The movement every iteration posts: all defaults given, as a screen does;
// entries and exits alternate on one balance row.
void fill_movement(TEstoque& e, int i) {
  e.ECodigo = "BENCH";
  e.ECor = "01";
  e.ETamanho = "0";
  e.EQualidade = "1";
  e.EDeposito = "0001";
  e.ELote = "000000";
  e.EFuncionario = "0001";
  e.EDescricao = "BENCH";
  e.EDocumento = "NF 1";
  e.EOperacao = i % 2 ? TOperacaoEstoque::opSaida : TOperacaoEstoque::opEntrada;
  e.EQuantidade = 1 + i % 7;
  e.ECusto = i % 2 ? 0 : 4 + i % 3;
}

void BM_MovimentaEstoqueProduto(benchmark::State& state, Engine engine) {
  if (!use(engine, state)) return;
  int i = 0;
  for (auto _ : state) {
    TEstoque e;
    fill_movement(e, i++);
    e.MovimentaEstoqueProduto(true);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_MovimentaEstoqueProduto, postgres, Engine::postgres)
    ->Iterations(kPostings)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MovimentaEstoqueProduto, firebird, Engine::firebird)
    ->Iterations(kPostings)
    ->Unit(benchmark::kMicrosecond);

// The statements of one posting, as the server receives them.
struct PostingStatements {
  std::string lock, defaults, average, entry, exit, cost, journal;
};

// The values of posting `i` for each statement, in the order of their markers.
struct PostingValues {
  bool saida;
  std::string qtde, custo;
};
PostingValues posting_values(int i) {
  const bool saida = i % 2 != 0;
  return {saida, std::to_string(1 + i % 7), std::to_string(saida ? 4 : 4 + i % 3)};
}

void BM_PgFloor_MovimentaEstoqueProduto(benchmark::State& state) {
  if (!use(Engine::postgres, state)) return;
  PgFloorTransactions floor(pg_db().location, state.range(0) != 0);
  const int lock = floor.prepare("SELECT ESTOQUE FROM PRODUTO_001 WHERE CODIGO = $1 FOR UPDATE");
  const int defaults = floor.prepare(
      "SELECT PR.CUSTO, PR.PRECO, MAX(PA.COMPOSICAO) AS COMPOSICAO, MAX(PA.BARRA) AS BARRA, "
      "MAX(PA.BARRA28) AS BARRA28, MAX(PA.BARRACLI) AS BARRACLI, MAX(PA.ORDEM) AS ORDEM, PR.UNIDADE, "
      "UN.QTDE AS UN_QTDE, MAX(PA.QTDE_MIN) AS QTDE_MIN, MAX(PA.QTDE_MAX) AS QTDE_MAX FROM PRODUTO_001 PR "
      "INNER JOIN PA_ITEN_001 PA ON (PR.CODIGO = PA.CODIGO) LEFT JOIN UNIDADE_001 UN ON (UN.UNIDADE = $1) "
      "WHERE PR.CODIGO = $2 AND PA.COR = $3 AND PA.TAM = $4 GROUP BY PR.CUSTO, PR.PRECO, PR.UNIDADE, "
      "UN.QTDE");
  const int average = floor.prepare(
      "SELECT SUM(PA_ITEN.QUANTIDADE) AS QTDE, MAX(PRODUTO.CUSTO) AS CUSTO, PRODUTO.UNIDADE AS UNIDADE, "
      "UNIDADE.QTDE AS QTDE_UNI FROM PRODUTO_001 PRODUTO INNER JOIN PA_ITEN_001 PA_ITEN ON (PA_ITEN.CODIGO = "
      "PRODUTO.CODIGO) LEFT OUTER JOIN UNIDADE_001 UNIDADE ON (UNIDADE.UNIDADE = $1) WHERE PRODUTO.CODIGO = "
      "$2 "
      "GROUP BY PRODUTO.UNIDADE, UNIDADE.QTDE");
  const int entry = floor.prepare(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = QUANTIDADE + $1, QTDE_BRUTO = QTDE_BRUTO + $2, BARRA = $3 WHERE "
      "CODIGO = $4 AND TIPO = $5 AND COR = $6 AND TAM = $7 AND DEPOSITO = $8 AND LOTE = $9");
  const int exit = floor.prepare(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = QUANTIDADE - $1, QTDE_BRUTO = QTDE_BRUTO - $2 WHERE CODIGO = $3 "
      "AND TIPO = $4 AND COR = $5 AND TAM = $6 AND DEPOSITO = $7 AND LOTE = $8");
  const int cost = floor.prepare("UPDATE PRODUTO_001 SET CUSTO = $1 WHERE CODIGO = $2");
  const int journal = floor.prepare(
      "INSERT INTO PA_MOV_001 (ORDEM, NUM_DOCTO, CODIGO, COR, TAMANHO, LOTE, DEPOSITO, TIPO, QTDE, TIP_BAI, "
      "OPERACAO, DT_MVTO, DESCRICAO, OBSERVACAO, TURNO, PRECO, CUSTO, CODCLI, CODFUN, TP_MOV, HORA) VALUES "
      "(0, "
      "$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20)");
  int i = 0;
  for (auto _ : state) {
    const PostingValues v = posting_values(i++);
    floor.command("SAVEPOINT S1");
    floor.run(lock, {"BENCH"});
    floor.run(defaults, {"", "BENCH", "01", "0"});
    floor.run(average, {"", "BENCH"});
    if (v.saida) {
      floor.run(exit, {v.qtde, "0", "BENCH", "1", "01", "0", "0001", "000000"});
    } else {
      floor.run(entry, {v.qtde, "0", "", "BENCH", "1", "01", "0", "0001", "000000"});
    }
    floor.run(cost, {v.custo, "BENCH"});
    floor.run(journal,
              {"NF 1",       "BENCH", "01", "0", "000000", "0001",  "1", v.qtde, "0", v.saida ? "S" : "E",
               "2025-04-22", "BENCH", "",   "1", "9",      v.custo, "",  "0001", "",  "10:00:00"});
    floor.commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PgFloor_MovimentaEstoqueProduto)
    ->ArgName(kGuardName)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kPostings)
    ->Unit(benchmark::kMicrosecond);

// Firebird's floor: the same statements through its API, prepared once, in
// the library's transaction (savepoint first, commit last).
void BM_FbFloor_MovimentaEstoqueProduto(benchmark::State& state) {
  if (!use(Engine::firebird, state)) return;
  bench::run_stock_posting_floor(state, Tabela.IBDatabase);
}
BENCHMARK(BM_FbFloor_MovimentaEstoqueProduto)->Iterations(kPostings)->Unit(benchmark::kMicrosecond);

// --- ReservaNotaFiscal ---------------------------------------------------------------

void BM_ReservaNotaFiscal(benchmark::State& state, Engine engine) {
  if (!use(engine, state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ReservaNotaFiscal("1"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ReservaNotaFiscal, postgres, Engine::postgres)
    ->Iterations(kReservations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReservaNotaFiscal, firebird, Engine::firebird)
    ->Iterations(kReservations)
    ->Unit(benchmark::kMicrosecond);

// The floors reserve on a series of their own (2), so that the routine's
// numbers and theirs do not mix.
void BM_PgFloor_ReservaNotaFiscal(benchmark::State& state) {
  if (!use(Engine::postgres, state)) return;
  PgFloorTransactions floor(pg_db().location, state.range(0) != 0);
  const int highest = floor.prepare("SELECT MAX(NUMERO) AS NUMERO FROM NOTA_NUMERO_001 WHERE SERIE = $1");
  const int used =
      floor.prepare("SELECT FATURA FROM NOTA_001 WHERE (FATURA = $1 OR FATURA = $2) AND SERIE = $3 LIMIT 1");
  const int insert = floor.prepare("INSERT INTO NOTA_NUMERO_001 (NUMERO,SERIE) VALUES ($1,$2)");
  for (auto _ : state) {
    PgResultPtr r = floor.run(highest, {"2"});
    int64_t numero = PQgetisnull(r.get(), 0, 0) ? 0 : std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    ++numero;
    floor.run(used, {bench::padded(numero), bench::padded(numero) + "2", "2"});
    floor.run(insert, {std::to_string(numero), "2"});
    floor.commit();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PgFloor_ReservaNotaFiscal)
    ->ArgName(kGuardName)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kReservations)
    ->Unit(benchmark::kMicrosecond);

void BM_FbFloor_ReservaNotaFiscal(benchmark::State& state) {
  if (!use(Engine::firebird, state)) return;
  bench::run_invoice_number_floor(state, Tabela.IBDatabase, "3");
}
BENCHMARK(BM_FbFloor_ReservaNotaFiscal)->Iterations(kReservations)->Unit(benchmark::kMicrosecond);

// --- several stations on PostgreSQL ---------------------------------------------------

// The zpk program: $ZPK_BINARY, else apps/zpk/zpk of the build this program belongs to.
fs::path zpk_program() {
  if (const char* given = std::getenv("ZPK_BINARY"); given && *given) return given;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps" / "zpk" / "zpk";
}

// Postings per second of range(0) `zpk station movimenta` processes released
// together on the PostgreSQL database, each on a product of its own.
void BM_PgStations_MovimentaEstoqueProduto(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  PgDatabase& pg = pg_db();
  if (!pg.problem.empty()) {
    state.SkipWithError(pg.problem.c_str());
    return;
  }
  const fs::path zpk = zpk_program();
  if (!fs::exists(zpk)) {
    const std::string problem = "no zpk program at " + zpk.string() + " (build target zpk or set ZPK_BINARY)";
    state.SkipWithError(problem.c_str());
    return;
  }
  double seconds = 0;
  int postings = 0;
  for (auto _ : state) {
    std::vector<std::vector<std::string>> processes;
    for (int i = 0; i < stations; ++i) {
      processes.push_back({zpk.string(), "station", "movimenta", "produto",
                           "BST-" + std::to_string(i) + ":01", "--db", pg.location, "--empresa", "001",
                           "--usuario", "ADMIN", "--count", std::to_string(kStationPostings), "--station",
                           std::to_string(i), "--start-file", "{start}"});
    }
    std::chrono::duration<double> released_for{0};
    std::string error;
    int lines = 0;
    try {
      const std::vector<test::StationResult> results =
          test::run_together(processes, {}, std::chrono::seconds(300), &released_for);
      for (size_t i = 0; i < results.size(); ++i) {
        lines += static_cast<int>(results[i].lines.size());
        if (error.empty() && !results[i].ok())
          error = "station " + std::to_string(i) + " failed: " + results[i].errors;
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error.empty() && lines != kStationPostings * stations) {
      error = "the stations printed " + std::to_string(lines) + " postings, not " +
              std::to_string(kStationPostings * stations);
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(released_for.count());
    seconds += released_for.count();
    postings += lines;
  }
  if (seconds > 0) {
    state.counters["postings_per_s"] = postings / seconds;
    state.counters["us_per_posting"] = 1e6 * seconds / postings;
  }
}
BENCHMARK(BM_PgStations_MovimentaEstoqueProduto)
    ->ArgName("stations")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
