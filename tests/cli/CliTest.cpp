// The nuv tool run as a child process against a gateway simulator in this process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nuvsim/Gateway.h"
#include "nuvsim/Text.h"

namespace {

constexpr auto kRunLimit = std::chrono::seconds(20);

struct Result {
    int ExitCode = -1;  // -1 when the tool did not exit by itself within kRunLimit
    std::string Out;
    std::string Err;
};

// Runs nuv with Args and exactly the environment Env; Input (small) is its standard input.
Result RunTool(std::vector<std::string> args, std::vector<std::string> env = {},
               const std::string& input = "") {
    args.insert(args.begin(), NUV_TOOL_PATH);
    // A sanitizer build of the tool reports under the same settings as the test.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return {};
    }
    // A pipe holds 64 KiB, so the input is written before the child runs and cannot block.
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
    close(in[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (std::string& arg : args) argv.push_back(arg.data());
        for (std::string& var : env) envp.push_back(var.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Result result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.Out, &result.Err};
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (open > 0) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    close(err[0]);
    if (open == 0 && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    return result;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CliHelpTest, ToolAndEveryCommandHaveHelp) {
    const Result tool = RunTool({"--help"});
    EXPECT_EQ(tool.ExitCode, 0);
    EXPECT_TRUE(Contains(tool.Out, "usage: nuv [GLOBAL OPTIONS] COMMAND")) << tool.Out;
    for (const char* command : {"login", "keepalive", "send", "balance", "state", "check", "passwd",
                                "receive", "profile", "demo"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(Contains(tool.Out, std::string("\n  ") + command + " ")) << tool.Out;
        const std::string usage = std::string("usage: nuv ");
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"help", command}, {command, "--help"}, {"--help", command}}) {
            const Result help = RunTool(args);
            EXPECT_EQ(help.ExitCode, 0);
            EXPECT_TRUE(Contains(help.Out, usage) && Contains(help.Out, command)) << help.Out;
            EXPECT_EQ(help.Err, "");
        }
    }
}

TEST(CliUsageTest, UsageErrorsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Env;
        std::string Message;
    };
    const Case cases[] = {
        {{}, {}, "no command given"},
        {{"frobnicate"}, {}, "unknown command 'frobnicate'"},
        {{"--colour", "login"}, {}, "unknown option --colour"},
        {{"--port", "70000", "login"}, {}, "invalid port"},
        {{"--port"}, {}, "--port needs a value"},
        {{"--timeout", "soon", "login"}, {}, "invalid time-out"},
        {{"--proxy", "ftp://127.0.0.1", "login"},
         {},
         "--proxy ftp://127.0.0.1: expected http://, socks4://"},
        {{"--proxy", "socks5://127.0.0.1:0", "login"}, {}, "invalid proxy port"},
        {{"login"}, {"NUV_PASSWORD=x"}, "no user name"},
        {{"--user", "demo", "login"}, {}, "no password"},
        {{"login", "extra"}, {}, "login takes no arguments"},
        {{"--server", "no-such-host.invalid", "--user", "a", "--password", "b", "login"},
         {},
         "server 'no-such-host.invalid' does not resolve"},
        {{"--user", "\xFF\xFE", "--password", "b", "login"}, {}, "user name is not UTF-8"},
        {{"demo", "--proxy"}, {}, "--proxy needs a value"},
        {{"send", "--chunk", "0", "13800138000", "hi"}, {}, "invalid chunk size"},
        {{"send", "hello"}, {}, "send needs at least one recipient number"},
        {{"send", "--file", "/nonexistent/numbers", "hi"}, {}, "cannot read recipient file"},
        {{"send", "--file", "-", "--text-file", "-"},
         {},
         "--file and --text-file cannot both read standard input"},
        {{"send", "13800138000", "😀"}, {}, "message text is not UTF-8 text that GBK can hold"},
        {{"check"}, {}, "check needs exactly one argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        const Result result = RunTool(c.Args, c.Env);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_TRUE(Contains(result.Err, "nuv: " + c.Message)) << result.Err;
        EXPECT_EQ(result.Out, "");
    }
}

// A simulator with one account whose name and password are not ASCII.
class CliGatewayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nuvsim::Account account;
        account.User = *nuvsim::Utf8ToGbk("张三");
        account.Password = *nuvsim::Utf8ToGbk("密码1");
        account.EnterpriseId = 42;
        gateway_.AddAccount(account);
        ASSERT_TRUE(gateway_.Start()) << gateway_.LastError();
    }

    std::vector<std::string> Server() const {
        return {"--server",  "127.0.0.1", "--port", std::to_string(gateway_.Port()),
                "--timeout", "5000"};
    }
    std::vector<std::string> Args(std::vector<std::string> tail) const {
        std::vector<std::string> args = Server();
        args.insert(args.end(), tail.begin(), tail.end());
        return args;
    }
    std::vector<std::uint8_t> Commands() const {
        std::vector<std::uint8_t> codes;
        for (const auto& request : gateway_.Requests()) codes.push_back(request.CommandCode);
        return codes;
    }

    nuvsim::Gateway gateway_;
};

TEST_F(CliGatewayTest, LoginPrintsTheLoginStatusAndLogsOut) {
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Env;
        std::string Line;
        int ExitCode;
    };
    const Case cases[] = {
        {{"--user", "张三", "--password", "密码1", "login"}, {}, "login: 0 登录成功\n", 0},
        {{"login"}, {"NUV_USER=张三", "NUV_PASSWORD=密码1"}, "login: 0 登录成功\n", 0},
        // Options win over the environment.
        {{"--password", "密码1", "login"},
         {"NUV_USER=张三", "NUV_PASSWORD=wrong"},
         "login: 0 登录成功\n",
         0},
        {{"--user", "张三", "--password", "wrong", "login"}, {}, "login: 7011 密码错误\n", 1},
        {{"--user", "李四", "--password", "密码1", "login"}, {}, "login: 7010 无此用户\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        gateway_.ClearRequests();
        const Result result = RunTool(Args(c.Args), c.Env);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        EXPECT_EQ(result.Out, c.Line);
        EXPECT_EQ(result.Err, "");
    }
    // The last run was refused: login and the profile read, but no logout after a refusal.
    EXPECT_EQ(Commands(), (std::vector<std::uint8_t>{nuvsim::command::kLogin,
                                                     nuvsim::command::kExtendService}));
}

TEST_F(CliGatewayTest, KeepAliveRunsBetweenLoginAndLogout) {
    const Result result = RunTool(Args({"--user", "张三", "--password", "密码1", "keepalive"}));
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "keepalive: 0 保持连接成功\n");
    EXPECT_EQ(Commands(),
              (std::vector<std::uint8_t>{nuvsim::command::kLogin, nuvsim::command::kExtendService,
                                         nuvsim::command::kKeepAlive, nuvsim::command::kLogout}));
}

TEST_F(CliGatewayTest, RefusedConnectionNamesTheSocketError) {
    const std::string port = std::to_string(gateway_.Port());
    gateway_.Stop();  // nothing listens on the port any more
    const Result result = RunTool({"--port", port, "--user", "a", "--password", "b", "login"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(Contains(result.Out, "login: 10054 [last status 10061")) << result.Out;
}

std::string Gbk(const std::string& utf8) {
    return nuvsim::Utf8ToGbk(utf8).value();
}

TEST_F(CliGatewayTest, SendReportsAcceptedAndRefusedNumbersCallByCall) {
    gateway_.RefuseNumber("13900139000", 11);
    // Numbers from the arguments come first, then those of standard input; blank lines and
    // blanks around numbers are dropped.
    const Result result = RunTool(Args({"--user", "张三", "--password", "密码1", "send", "--file",
                                        "-", "--chunk", "2", "13900139000", "你好，世界"}),
                                  {}, "13800138000\n\n  13000000000 \r\n12345\n");
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    EXPECT_EQ(result.Out,
              "send 1/2: 7061 部分号码被拒绝\n"
              "send 2/2: 0 群发短信成功\n"
              "accepted: 2\n"
              "refused: 2\n"
              "refused 13900139000: 7061 部分号码被拒绝\n"
              "refused 12345: [invalid number, not sent]\n");
    std::vector<std::string> recipients;
    for (const auto& message : gateway_.Messages()) {
        EXPECT_EQ(message.Segments, std::vector<std::string>{Gbk("你好，世界")});
        recipients.insert(recipients.end(), message.Recipients.begin(), message.Recipients.end());
    }
    EXPECT_EQ(recipients, (std::vector<std::string>{"13900139000", "13800138000", "13000000000"}));
}

TEST_F(CliGatewayTest, SendOptionsSelectTheExport) {
    struct Case {
        std::vector<std::string> Options;
        std::int32_t MessageType;
        std::string SendTime;  // empty: not scheduled
        std::string Extra;
    };
    const Case cases[] = {
        {{}, 101, "", ""},
        {{"--extra", "88"}, 101, "", "88"},
        {{"--at", "2030-12-24 08:30"}, 101, "2030-12-24 08:30:00.000", ""},
        {{"--at", "2030-12-24 08:30", "--extra", "7"}, 101, "2030-12-24 08:30:00.000", "7"},
        {{"--type", "808", "--at", "2030-01-02 03:04:05"}, 808, "2030-01-02 03:04:05.000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.empty() ? "plain" : c.Options.front());
        gateway_.ClearMessages();
        std::vector<std::string> args = {"--user", "张三", "--password", "密码1", "send"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {"13800138000", "测试"});
        const Result result = RunTool(Args(args));
        EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
        EXPECT_EQ(result.Out, "send: 0 群发短信成功\naccepted: 1\nrefused: 0\n");
        const auto messages = gateway_.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].MessageType, c.MessageType);
        EXPECT_EQ(messages[0].Scheduled, !c.SendTime.empty());
        if (!c.SendTime.empty()) {
            EXPECT_EQ(messages[0].SendTime, c.SendTime);
        }
        EXPECT_EQ(messages[0].ExtraNumber, c.Extra);
    }
}

TEST_F(CliGatewayTest, UnreadableSendTimeSendsNothing) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--at", "someday"},
          std::vector<std::string>{"--type", "101", "--at", "someday"}}) {
        std::vector<std::string> args = {"--user", "张三", "--password", "密码1", "send"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"13800138000", "测试"});
        const Result result = RunTool(Args(args));
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_TRUE(Contains(result.Out, "[unreadable --at time 'someday']")) << result.Out;
    }
    EXPECT_TRUE(gateway_.Messages().empty());
}

TEST_F(CliGatewayTest, AccountCommandsPrintStatusAndValues) {
    gateway_.SetBusyLevel(3);
    gateway_.SetForbiddenWords({Gbk("赌博")});
    gateway_.QueueReceived(Gbk("张三"), Gbk("13800138000 你好"));
    struct Case {
        std::vector<std::string> Command;
        int ExitCode;
        std::vector<std::string> Lines;  // each must appear as a whole line
    };
    const Case cases[] = {
        {{"balance"}, 0, {"balance: 0 查询账户成功", "points: 10000"}},
        {{"state"}, 0, {"busy-level: 3"}},
        {{"check", "今晚开会"}, 0, {"check: 0 内容审核成功"}},
        {{"check", "欢迎赌博"}, 1, {"check: 7035 短信内容非法", "remark: 含有禁止的词语: 赌博"}},
        {{"receive"}, 0, {"13800138000 你好"}},
        {{"profile"}, 0, {"企业ID=42", "移动长度=70", "小灵通共享简称=是", "企业简称="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command.front());
        std::vector<std::string> args = {"--user", "张三", "--password", "密码1"};
        args.insert(args.end(), c.Command.begin(), c.Command.end());
        const Result result = RunTool(Args(args));
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        EXPECT_EQ(result.Out.rfind(c.Command.front() + ": ", 0), 0u) << result.Out;
        for (const std::string& line : c.Lines) {
            EXPECT_TRUE(Contains("\n" + result.Out, "\n" + line + "\n")) << result.Out;
        }
    }
}

TEST_F(CliGatewayTest, PasswdChangesThePasswordForLaterLogins) {
    const Result result =
        RunTool(Args({"--user", "张三", "--password", "密码1", "passwd", "新密码"}));
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "passwd: 0 修改密码成功\n");
    EXPECT_EQ(gateway_.FindAccount(Gbk("张三"))->Password, Gbk("新密码"));
    EXPECT_EQ(RunTool(Args({"--user", "张三", "--password", "新密码", "login"})).Out,
              "login: 0 登录成功\n");
}

TEST(CliDemoTest, TourRunsEveryStepAgainstTheEmbeddedGateway) {
    const Result result = RunTool({"demo"});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(Contains(result.Out, "open: handle ")) << result.Out;
    const std::vector<std::string> steps = {"login: 0 登录成功",
                                            "keepalive: 0 保持连接成功",
                                            "企业ID=1001",
                                            "points: 10000",
                                            "check: 0 内容审核成功",
                                            "check: 7035 短信内容非法",
                                            "remark: 含有禁止的词语: 赌博",
                                            "singlesend: 0 群发短信成功",
                                            "masssend: 0 群发短信成功",
                                            "accepted 13800138000",
                                            "accepted 13000000000",
                                            "accepted 07712345678",
                                            "refused 12345",
                                            "points: 9996",
                                            "13800138000 收到，谢谢！",
                                            "logout: 0 退出登录成功"};
    std::size_t at = 0;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        at = result.Out.find("\n" + step + "\n", at);
        ASSERT_NE(at, std::string::npos) << result.Out;
    }
    EXPECT_FALSE(Contains(result.Out, "unexpected")) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "steps, each with the expected status")) << result.Out;
}

bool AcceptsOn(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// microsocks on a free loopback port with a user and password, stopped by its pid.
class Socks5Proxy {
  public:
    static constexpr const char* kProgram = "/usr/bin/microsocks";

    Socks5Proxy() {
        port_ = FreePort();
        const std::string port = std::to_string(port_);
        pid_ = fork();
        if (pid_ == 0) {
            const int devNull = open("/dev/null", O_RDWR);
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, fd);
            execl(kProgram, kProgram, "-i", "127.0.0.1", "-p", port.c_str(), "-u", "me", "-P",
                  "p@ss", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Socks5Proxy() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    uint16_t Port() const { return port_; }

    // Tries the port for up to 10 s; each pause is a wait for the process to exit instead.
    bool WaitAccepting() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (AcceptsOn(port_)) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            poll(nullptr, 0, 20);
        }
        return false;
    }

  private:
    static uint16_t FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

TEST(CliDemoTest, TourRunsThroughASocks5Proxy) {
    if (!std::filesystem::exists(Socks5Proxy::kProgram)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "microsocks missing: install microsocks";
        GTEST_SKIP() << "microsocks not installed (Debian package microsocks)";
    }
    Socks5Proxy proxy;
    ASSERT_TRUE(proxy.WaitAccepting());
    const std::string url = "socks5://me:p%40ss@127.0.0.1:" + std::to_string(proxy.Port());
    const Result result = RunTool({"demo", "--proxy", url});
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    EXPECT_TRUE(Contains(result.Out, "(socks5 proxy 127.0.0.1:" + std::to_string(proxy.Port())))
        << result.Out;
    EXPECT_TRUE(Contains(result.Out, "\nlogout: 0 退出登录成功\n")) << result.Out;
    // The proxy checks the password the URL carries (written with %40 for '@').
    const Result refused =
        RunTool({"--proxy", "socks5://me:wrong@127.0.0.1:" + std::to_string(proxy.Port()), "demo"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(Contains(refused.Out, "\nlogin: 10054 [last status 7103: socks5鉴权失败]\n"))
        << refused.Out;
}

}  // namespace
