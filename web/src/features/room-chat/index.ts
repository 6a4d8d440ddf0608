// The room chat: a mesh of peer data channels between the people of a room,
// its panel, bubbles and reactions, and its bar on the live floor.
export { RoomChatPanel, type RoomChatPanelProps } from "./components/RoomChatPanel";
export { RoomChatFloorLayer } from "./components/RoomChatFloorLayer";
export { UnreadBadge } from "./components/UnreadBadge";
export { roomAgents, TYPING_BUBBLE, useRoomChat, type ChatPerson, type RoomChat } from "./model/useRoomChat";
export { OFFICE_REACTIONS, type ReactionId } from "./model/reactions";
export { SpeechText } from "./components/SpeechText";
export { postLocalChatLine } from "./model/chatStore";
