/*
 * Decides whether a URL points at this machine, and enforces that in tests. isLoopbackUrl() splits
 * out the scheme, authority, host and port by hand, then checks the host by name, as IPv6 or as
 * IPv4. keepTransfersLocal() turns a refusal into a test failure, and requireLocalServices() turns
 * one into an exception. failuresOf() captures such failures so that they do not fail the running
 * test.
 */
#include "support/local_transfers.h"

#include <fmt/format.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace ksb::test {

namespace {

std::string lf_lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which would be undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool lf_isNumber(std::string_view text, unsigned max) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars rejects empty text, signs, spaces and values too large for unsigned, and the end
    // check rejects trailing characters: "80x" fails, while "0080" passes.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value <= max;
}

bool lf_isLoopbackIpv4(std::string_view host) {
    int parts = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        if (!lf_isNumber(host.substr(0, dot), 255)) {
            return false;
        }
        // The first part is compared as text, so "0127.0.0.1" is refused even though its number is
        // 127.
        if (parts == 0 && host.substr(0, dot) != "127") {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            // Exactly four parts are required: "127.1" fails here, and "127.0.0.1." fails on its
            // empty fifth part.
            return parts == 4;
        }
        host.remove_prefix(dot + 1);
    }
}

} // namespace

bool isLoopbackUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return false;
    }
    const std::string scheme = lf_lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    std::string_view authority = url.substr(schemeEnd + 3);
    // Only the authority is checked; the path, query and fragment are cut off.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // "http://127.0.0.1@example.com" names example.com.
    if (authority.find('@') != std::string_view::npos) {
        return false;
    }
    std::string_view host;
    std::string_view afterHost;
    // A bracketed host is IPv6. Without brackets the first colon starts the port, so "::1" matches
    // below only when written as "[::1]".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = authority.substr(1, close - 1);
        afterHost = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        afterHost = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    // Anything after the host must be a colon followed by a port of 0 to 65535, so "localhost:"
    // fails on its empty port.
    if (!afterHost.empty() &&
        (afterHost.front() != ':' || !lf_isNumber(afterHost.substr(1), 65535))) {
        return false;
    }
    const std::string lowerHost = lf_lower(host);
    return lowerHost == "localhost" || lowerHost == "::1" || lf_isLoopbackIpv4(lowerHost);
}

bool keepTransfersLocal(std::string_view url) {
    if (isLoopbackUrl(url)) {
        return true;
    }
    // stderr too: a failure outside any test may otherwise go unseen.
    const std::string text = fmt::format(
        "a test reached for {}, off this machine (is KSBY_RT_API_BASE or KSBY_UPDATE_BASE "
        "unset?): refused",
        url);
    std::fprintf(stderr, "%s\n", text.c_str());
    // A non-fatal failure: the running test goes on but is marked failed, and the false result
    // makes the caller refuse the transfer.
    ADD_FAILURE() << text;
    return false;
}

void requireLocalServices(const std::map<std::string, std::string>& environment) {
    const auto service = environment.find("KSBY_RT_API_BASE");
    if (service == environment.end()) {
        throw std::runtime_error(
            "KSBY_RT_API_BASE is not set: the program would call the real web service");
    }
    if (!isLoopbackUrl(service->second)) {
        throw std::runtime_error(
            fmt::format("KSBY_RT_API_BASE is {}, not on this machine", service->second));
    }
    const auto update = environment.find("KSBY_UPDATE_BASE");
    // KSBY_UPDATE_BASE may be absent, but when it is present it must be loopback too.
    if (update != environment.end() && !isLoopbackUrl(update->second)) {
        throw std::runtime_error(
            fmt::format("KSBY_UPDATE_BASE is {}, not on this machine", update->second));
    }
}

std::vector<std::string> failuresOf(const std::function<void()>& call) {
    ::testing::TestPartResultArray results;
    {
        // Failures from every thread go to results instead of the running test until the reporter
        // leaves scope, which happens before results are read.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        call();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        messages.emplace_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

} // namespace ksb::test
