// The account backup file: reading it and checking its shape.
export * from "./model/backupFile";
