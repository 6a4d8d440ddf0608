// Terminal sessions of the desktop application and the embedded terminal
// that shows one (used by the agent runtimes panel for install and login
// commands).
export * from "./model/terminalClient";
export * from "./components/EmbeddedTerminal";
