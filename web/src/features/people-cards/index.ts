// People on the live floor: their cards, the office directory and invitations to the user's table.
export { PeopleFloorLayer } from "./components/PeopleFloorLayer";
export { PersonCard, type PersonCardProps } from "./components/PersonCard";
