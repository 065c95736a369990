#include "ui/scanner/simulated_scanners.h"

#include "scanner/model_traits.h"
#include "sim/sim_transport.h"

namespace qv::ui {

SimulatedScanners::SimulatedScanners() = default;
SimulatedScanners::~SimulatedScanners() = default;

QString SimulatedScanners::portName(int model) {
    return QStringLiteral("Simulated scanner (%1)").arg(scanner::configurationName(model));
}

QStringList SimulatedScanners::portNames() {
    QStringList names;
    for (int model = 0; model < scanner::kScannerModelCount; ++model)
        names << portName(model);
    return names;
}

int SimulatedScanners::modelOfPort(const QString& name) {
    return int(portNames().indexOf(name.trimmed()));
}

scanner::ChosenTransport SimulatedScanners::choose(const QString& name, int bitsPerSecond) {
    const int model = modelOfPort(name);
    if (model < 0) return {};
    auto& slot = scanners_[size_t(model)];
    if (!slot) slot = std::make_unique<sim::InProcessScanner>(model);
    // A demonstration must not fail on a connection rate the user never meant to choose.
    if (bitsPerSecond > 0) slot->line.setBitsPerSecond(bitsPerSecond);
    return {&slot->transport, &slot->clock};
}

} // namespace qv::ui
