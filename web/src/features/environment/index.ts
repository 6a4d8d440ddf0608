// The local environment of the desktop application: its status, the tool
// installer, the Node.js runtime choice and the media permissions.
export * from "./model/desktopEnv";
export * from "./model/mediaPermissions";
export * from "./model/mediaErrors";
