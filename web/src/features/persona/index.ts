// The desktop persona and its window.
export { deskPlant, desktopTobbinChatSize, desktopTobbinVisible, type ChatSize } from "./settings";
