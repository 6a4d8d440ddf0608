// The front office: the current space as a grid of room cards and personal
// widgets over the live floor, and each room's own page.
export { FrontOfficeLayer } from "./components/FrontOfficeLayer";
