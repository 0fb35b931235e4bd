// The floor for the author screen: a C++ program that only prints the same six lines, so that the
// start-up and exit cost of any dynamically linked C++ program can be told apart from our own work.
#include <cstdio>

int main() {
  std::fputs("welcome to our website " AUTHOR_WEBSITE
             "\n"
             "----------------------------------------\n"
             "软件名称：Tesqual\n"
             "腾讯扣扣：" AUTHOR_IM
             "\n"
             "电子邮箱：" AUTHOR_EMAIL
             "\n"
             "----------------------------------------\n",
             stdout);
  return 0;
}
