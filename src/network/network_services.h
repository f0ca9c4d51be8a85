#pragma once

// Stops the nLog server and the log stream client when they were ever made (making nothing);
// failures are ignored. Called once the event loop has ended.
void stop_network_services();
