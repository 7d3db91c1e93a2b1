// meter-sim: runs the simulated meter for manual runs and the demo until SIGINT or SIGTERM.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

#include "sim/meter_sim.h"

// Turns the command line into sim::Options, builds the meter, sizes its records, starts it and
// prints the model, slave, record count and size, link path and any TCP port to stdout for a
// caller to read. It then sleeps in sigwait until SIGINT or SIGTERM and stops the meter. Bad
// arguments exit with 2, a failed start with 1.
int main(int argc, char** argv) {
  // Blocked before any thread starts, so only sigwait below takes them. A shell starts
  // background jobs with SIGINT ignored, which would discard it even while blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGINT, SIGTERM}) {
    // Restoring SIG_DFL undoes an inherited SIG_IGN, so the signal stays pending under the mask
    // until sigwait takes it.
    sigaction(sig, &dfl, nullptr);
    sigaddset(&stop_signals, sig);
  }
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Whatever started us (the demo script) may be killed outright: stop with it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("meter-sim");
  QCommandLineParser parser;
  parser.setApplicationDescription("Simulated meter: Modbus RTU slave on a pty and on loopback TCP.");
  parser.addHelpOption();
  parser.addPositionalArgument("model", "velmar, tessra or korvin (default velmar)");
  const QCommandLineOption link_opt("link", "Path of the pty link the master opens.", "path");
  const QCommandLineOption tcp_opt("tcp", "TCP port on 127.0.0.1 (0: any free port).", "port");
  const QCommandLineOption baud_opt("baud", "Pace replies at this baud rate.", "baud");
  const QCommandLineOption slave_opt("slave", "Slave address (default 1).", "address");
  const QCommandLineOption motion_opt("motion", "Live values move.");
  const QCommandLineOption records_opt("records", "Stored records (default 300).", "count");
  const QCommandLineOption length_opt("record-length",
                                      "Bytes a record (default: velmar 112, korvin 548, tessra 424).", "bytes");
  parser.addOptions({link_opt, tcp_opt, baud_opt, slave_opt, motion_opt, records_opt, length_opt});
  parser.process(app);

  sim::Options opt;
  const QStringList args = parser.positionalArguments();
  // At most one positional argument; none keeps the default velmar model from Options.
  if (args.size() > 1 || (!args.isEmpty() && !sim::model_from_name(args[0], &opt.model))) {
    std::fprintf(stderr, "meter-sim: unknown model (velmar, tessra or korvin)\n");
    return 2;
  }
  bool ok = true;
  // Gives the fallback when the option is absent; otherwise the parsed value, clearing ok for a
  // non-number or a negative value. For example, "--baud x" returns 0 with ok false.
  auto number = [&](const QCommandLineOption& o, int fallback) {
    if (!parser.isSet(o)) return fallback;
    bool good = false;
    const int v = parser.value(o).toInt(&good);
    ok = ok && good && v >= 0;
    return v;
  };
  opt.link_path = parser.value(link_opt);
  opt.tcp_port = number(tcp_opt, -1);
  opt.baud = number(baud_opt, 0);
  opt.slave = number(slave_opt, 1);
  opt.live_motion = parser.isSet(motion_opt);
  // A record length of 0 leaves the model's own length in place.
  const int records = number(records_opt, 300);
  const int record_length = number(length_opt, 0);
  // The lambda only rejects negatives, so the port's upper bound is checked here; 0 stays valid
  // and asks for any free port.
  if (!ok || opt.tcp_port > 65535) {
    std::fprintf(stderr, "meter-sim: --tcp, --baud, --slave, --records and --record-length take numbers\n");
    return 2;
  }

  sim::MeterSim meter(opt);
  // Records are sized before start; set_records fails only on an unusable length, hence the
  // message.
  if (!meter.set_records(records, record_length)) {
    std::fprintf(stderr, "meter-sim: --record-length takes a multiple of 4 from 8 to 131060\n");
    return 2;
  }
  QString error;
  if (!meter.start(&error)) {
    std::fprintf(stderr, "meter-sim: %s\n", qPrintable(error));
    return 1;
  }
  // Printed after start, so the link path is the real one even when --link was omitted; the flush
  // lets a reader on a pipe see it at once.
  std::printf("model %s, slave %d, %d records of %d bytes\nlink %s\n", sim::model_name(opt.model), opt.slave,
              meter.records(), meter.record_length(), qPrintable(meter.link_path()));
  if (meter.tcp_port() >= 0) std::printf("tcp 127.0.0.1:%d\n", meter.tcp_port());
  std::fflush(stdout);

  int sig = 0;
  // The main thread never runs a Qt event loop; it blocks here until a stop signal arrives.
  sigwait(&stop_signals, &sig);
  meter.stop();
  return 0;
}
