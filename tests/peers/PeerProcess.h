#pragma once
// A process a test starts beside itself (a broker, a radio daemon, a program under test): it
// ends with the test, also when the test itself crashes or is killed by its time-out, so no
// peer outlives its test and keeps running on the machine.
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

class PeerProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override
    {
        // Runs in the child between fork and exec. The signal comes when the thread that
        // started the child ends; a parent gone before this line is caught by the check after.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != m_parent)
            ::_exit(127);
    }

private:
    const pid_t m_parent = ::getpid();
};
