// The desktop persona, its window and the requests for its chat.
export { deskPlant, desktopTobbinChatSize, desktopTobbinVisible, type ChatSize } from "./settings";
export { playUiSound, setTobbinSounds, tobbinSounds } from "./mascot/sounds";
export { ASK_OFFICE_EVENT, ASK_OFFICE_WINDOW_EVENT, dispatchAskOffice, type ChatScope } from "./model/askOffice";
export { PersonaChatRequests } from "./components/PersonaChatRequests";
export { DesktopTobbinApp } from "./components/DesktopTobbinApp";
export { useNotificationCentre, usePersonaUnreadCount } from "./updates/useNotificationCentre";
export { PersonaDesktopNotices } from "./updates/PersonaDesktopNotices";
export { TobbinGuide } from "./guide/TobbinGuide";
export { ProjectAssistantPanel, type ProjectAssistantPanelProps } from "./project/ProjectAssistantPanel";
