#include "scpi/instrument.h"

#include <utility>

namespace scpi {

Instrument::Instrument(supply::SupplySession& supply, std::string version)
    : supply_(supply), version_(std::move(version)) {}

}  // namespace scpi
