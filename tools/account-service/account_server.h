#pragma once

#include <memory>

class AccountStore;
namespace httplib {
class Server;
}

// The HTTP face of the store: POST /api/register and /api/login with JSON bodies, JSON answers
// with a Russian "error" member on refusal. Listens on 127.0.0.1 only.
class AccountServer {
public:
    explicit AccountServer(AccountStore &store);
    ~AccountServer();

    // Binds 127.0.0.1:port (0 picks a free port) and returns the port, or -1 when it is taken.
    int bind(int port);
    // Serves until the process ends.
    bool listen();

private:
    AccountStore &m_store;
    std::unique_ptr<httplib::Server> m_server;
};
