#pragma once

// Stops the nLog server and the log stream client and ends the device client's calls in flight,
// for those that were ever made (making nothing); failures are ignored. Called once the event
// loop has ended.
void stop_network_services();
