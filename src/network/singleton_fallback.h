#pragma once

#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

// Where this user's instance serves when the shared port is not ours to take (another account's
// program holds it, or a program that is not ours): a port of its own on 127.0.0.1, named in a
// file in the user's private runtime folder, which other accounts cannot read.
class SingletonFallback
{
public:
    // One file per shared port, so set-ups with different ports never meet.
    explicit SingletonFallback(int shared_port);
    ~SingletonFallback();

    // Empty when the platform names no runtime folder.
    QString file_path() const { return m_path; }

    // Keeps two starts of the same user from both serving; released on destruction.
    bool lock(int timeout_ms);
    std::optional<int> read_port() const;
    bool write_port(int port);
    // Removes the file only while it still names `port`, so a stale instance never takes a
    // newer one's entry away.
    void remove_if(int port);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
