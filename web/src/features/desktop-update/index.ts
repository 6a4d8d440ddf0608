// The desktop application's own updates: the release manifest check and the header's update button.
export { UpdateButton } from "./components/UpdateButton";
