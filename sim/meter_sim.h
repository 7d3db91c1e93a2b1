#pragma once
// Meter simulator: a libmodbus RTU slave on the slave side of a socat pty pair, optionally
// reached over TCP through a socat listener bridged to a second pty. Runs its own thread.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sim {

struct RegTable;

enum class Model { velmar, tessra, korvin };
const char* model_name(Model m);
bool model_from_name(const QString& name, Model* m);

// Scripted answer to one request; applied to the next matching request(s).
struct Fault {
  enum Kind {
    none, silence, bad_crc, truncate, extra_bytes, delay, split, exception, stuck_page, trickle, stray
  } kind = none;
  int count = 1;          // how many matching requests it applies to (fail k times then answer)
  int start = -1;         // match only requests from this register (-1: any)
  int registers = 0;      // match only requests for this many registers (0: any)
  int bytes = 0;          // truncate: bytes kept (0: all but one); extra_bytes: bytes appended
                          // (0: one); trickle: bytes sent, never all (0: all but one); stray:
                          // 0xFF bytes sent right before the reply, in the same run (0: one)
  int delay_ms = 0;       // delay before the reply (later requests are taken meanwhile and
                          // answered after it); split: gap between the two pieces; trickle:
                          // before each byte, one at a time, the reply never whole; stray:
                          // before the stray bytes
  int first_delay_ms = 0; // split: quiet time before the first piece
  bool from_request = false;  // the first delay counts from the request's arrival, not from the
                              // end of the reply before (which still goes out first)
  int split_at = 0;       // split: bytes in the first piece (0: half)
  int function = 0;       // match only this function code (0: any); stuck_page: page word writes
  int exception_code = 2; // exception: Modbus exception code
};

struct Request {
  QByteArray frame;  // as received, CRC included
  int function = 0;
  int start = 0;
  int count = 0;
  qint64 t_ms = 0;   // monotonic arrival time (steady clock = CLOCK_MONOTONIC, as QElapsedTimer)
  int slave = 0;     // frames for other slaves are logged too; the meter does not answer them
};

struct Options {
  Model model = Model::velmar;
  int slave = 1;
  QString link_path;   // pty symlink the master opens (empty: a temporary path)
  int tcp_port = -1;   // TCP listener on 127.0.0.1 (-1: none, 0: any free port)
  int baud = 0;        // pace replies at this baud rate, 10 bits a byte (0: full speed)
  bool live_motion = false;  // live block moves (demo)
  int records = 0;           // stored records
  int record_length = 0;     // bytes a record (0: the model's, velmar 112, korvin 548, tessra 424)
};

// A harmonic block and its waveform block as the meter holds them.
struct Harmonics {
  int32_t standard = 0;             // 0 IEC, any other value CSA
  std::array<float, 8> values{};    // THDu %, fundamental U, U, harmonic U, the same four of I
  std::array<float, 50> volts{};    // harmonic orders 1 to 50, per cent
  std::array<float, 50> amps{};
  std::array<float, 2> coefficient{};            // voltage, current
  std::array<int16_t, 2> zero{};                 // zero points
  std::array<std::vector<int16_t>, 2> samples;   // raw AD samples of voltage, current
};

class MeterSim {
 public:
  explicit MeterSim(const Options& opt);
  ~MeterSim();
  bool start(QString* error = nullptr);
  void stop();

  QString link_path() const;  // device for the master's serial link
  int tcp_port() const;       // actual TCP port

  void push_fault(const Fault& f);
  void clear_faults();
  std::vector<Request> requests() const;
  void clear_requests();

  // Register map access (holding registers, 16-bit words). reg reads as the master would now;
  // the setters also reach a block that the current page hides. Registers 0 and 1 are the
  // page word.
  void set_reg(int addr, uint16_t value);
  uint16_t reg(int addr) const;
  void set_float(int addr, float v);   // two registers, high word first
  void set_long(int addr, int32_t v);
  uint32_t page_word() const;
  int add_table(const RegTable& t);  // a further block; lies over earlier ones where shown

  // Page 0 (identity texts, settings, alarm rows, harmonics), whatever page is presented:
  // where the master's writes land.
  uint16_t page0_reg(int addr) const;
  int32_t page0_long(int addr) const;
  float page0_float(int addr) const;
  QByteArray identity(int k) const;  // identity text k (0 to 10), six characters

  // Stored records. Record j counts from 0 over all pages; writing 2 to `rec_ctl` clears them.
  bool set_records(int count, int length = 0);  // length 0 keeps it; false: not a usable length
  int records() const;
  int record_length() const;
  int records_per_page() const;
  QByteArray record_bytes(int j) const;  // as sent, checksum word included
  void corrupt_record(int j);            // its checksum no longer matches (until set_records)
  void set_page_report(uint32_t page, uint32_t reported);  // page_info of page names reported
  void set_count_report(int32_t reported);  // page_info counts `reported` records (until set_records)

  // Harmonic and waveform blocks: one pair, or one per phase (0 to 2); false: no such pair.
  bool harmonics(int pair, Harmonics* out) const;

 private:
  class Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace sim
