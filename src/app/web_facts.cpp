/*
 * Collects one snapshot of the run for the web pages from the session, the configuration words,
 * the offered ports and, if there is one, the instrument's client registry.
 */
#include "app/web_facts.h"

#include "link/commio.h"
#include "link/port_table.h"
#include "scpi/instrument.h"
#include "supply/supply_session.h"
#include "zeltrik_version.h"

web::Facts RunFacts(const supply::SupplySession& session, const ConfigRecord& config, scpi::Instrument* instrument,
                    const network::OfferedPorts& offered) {
    web::Facts facts;
    facts.version = kProgramVersion;
    const std::int16_t index = config[0];
    if (NamesPort(index)) {
        facts.portName = PortName(index).toStdString();
        facts.device = CurrentPort(index).path.toStdString();
    }
    facts.ports = {offered.scpi, offered.vxi11, offered.web};
    // With an instrument but no clients the network part is still set, with an empty list; without
    // an instrument it is not set here.
    if (instrument) {
        web::NetworkClients network;
        for (const scpi::ClientInfo& client : instrument->Clients().List())
            network.clients.push_back({std::string(scpi::ProtocolName(client.protocol)), client.address, client.since});
        network.lockHolder = instrument->Clients().Holder();
        facts.network = std::move(network);
    }
    // The word is an index, not a time: 1 gives 1000 ms.
    facts.displayPeriod = std::chrono::milliseconds(UpdatePeriodMs(config[1]));
    facts.readings = session.Current();
    return facts;
}
