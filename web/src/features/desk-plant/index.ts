// The desk plant: a care game kept on this computer, opened from the user's own desk on the floor.
export { DeskPlantButton, DeskPlantGame } from "./components/DeskPlantButton";
