-- A person always sees their own participant rows of group call rooms,
-- judged on the row alone. Realtime judges each row change on its image as
-- the change is read from the log, and that can be a moment before the
-- writing transaction shows to other sessions: a policy that looks the
-- room's rows up then finds nothing yet, and the invitation a change itself
-- inserts never reaches its invitee. An invitation withdrawn (the row turned
-- "left") now reaches its invitee too, so it stops ringing.
drop policy call_room_participants_select on public.call_room_participants;
create policy call_room_participants_select on public.call_room_participants for select to authenticated
  using (user_id = auth.uid() or private.is_call_room_participant(room_id));
