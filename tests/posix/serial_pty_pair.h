// A pseudo-terminal pair for the serial layer tests: the test writes to the
// master what a receiver would send, the code under test opens the slave
// by its path.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "link/receiver_port.h"
#include "link/serial_services.h"
#include "pty_pair.h"

class PtyPairTest : public ::testing::Test {
protected:
    void SetUp() override {
        PtyPair pty;
        ASSERT_EQ(OpenPtyMaster(&pty), 0);
        master = pty.master;
        slavePath = pty.slavePath;
    }

    void TearDown() override {
        if (port != nullptr && port != INVALID_HANDLE_VALUE) {
            CloseSerialDevice(port);
        }
        CloseMaster();
    }

    // Opens the slave the way the receiver port does, "\\.\" included.
    HANDLE OpenSlave() const {
        const std::string devicePath = kDevicePathPrefix + slavePath;
        return OpenSerialDevice(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    }

    // Opens the slave into `port` and applies the line settings that the
    // receiver port applies; returns SetSerialState's result.
    BOOL OpenWithReceiverLine() {
        port = OpenSlave();
        EXPECT_NE(port, INVALID_HANDLE_VALUE) << "errno " << GetSerialError();
        if (port == INVALID_HANDLE_VALUE) {
            return 0;
        }
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        GetSerialState(port, &dcb);
        SetReceiverLine(dcb);
        return SetSerialState(port, &dcb);
    }

    void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
        COMMTIMEOUTS timeouts{};
        ASSERT_TRUE(GetSerialTimeouts(port, &timeouts));
        timeouts.ReadIntervalTimeout = interval;
        timeouts.ReadTotalTimeoutMultiplier = multiplier;
        timeouts.ReadTotalTimeoutConstant = constant;
        ASSERT_TRUE(SetSerialTimeouts(port, &timeouts));
    }

    // What the receiver would send.
    void Send(const std::vector<unsigned char>& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void CloseMaster() {
        if (master >= 0) {
            close(master);
            master = -1;
        }
    }

    int master = -1;
    std::string slavePath;
    HANDLE port = nullptr;
};
