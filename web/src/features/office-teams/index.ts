// Office teams: their roles and permissions and the typed service of their backend calls.
export * from "./teamPermissions";
export * from "./officeTeamsApi";
