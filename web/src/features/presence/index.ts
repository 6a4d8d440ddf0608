// Who of the account has the application open, the status each shows, and the user's own status.
export { PERSON_STATUSES, STATUS_DOT, isPersonStatus, type PersonStatus } from "./model/personStatus";
export { type PresentPeople, type PresentPerson } from "./model/presenceWatches";
export { useAccountPresence, useAppPresence, useMyPresenceStatus, usePresentPeople } from "./model/useAppPresence";
