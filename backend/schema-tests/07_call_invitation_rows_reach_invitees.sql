-- Realtime judges a participant row change on its image, possibly before
-- the transaction that wrote it shows to other sessions: a person's own row
-- must be visible from the image alone, so an invitation inserted with its
-- room reaches the invitee; anyone else's row still needs a seat in the room.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');

insert into public.call_rooms (id, account_id) values
  ('00000000-0000-4000-8000-00000000a001', tests.account('Alfa'));
insert into public.call_room_participants (room_id, user_id, status) values
  ('00000000-0000-4000-8000-00000000a001', tests.uid('alice'), 'joined'),
  ('00000000-0000-4000-8000-00000000a001', tests.uid('carol'), 'invited');

-- Images of rows as the change stream reports them. The room ...a002 and its
-- rows are not in the tables: their transaction does not show yet.
create temporary table images (label text, image jsonb);
insert into images values
  ('bob''s invitation to a room not shown yet', jsonb_build_object('room_id', '00000000-0000-4000-8000-00000000a002',
     'user_id', tests.uid('bob'), 'status', 'invited', 'invited_by', tests.uid('alice'), 'auto_join', true)),
  ('bob''s row turned left (his invitation withdrawn)', jsonb_build_object('room_id', '00000000-0000-4000-8000-00000000a001',
     'user_id', tests.uid('bob'), 'status', 'left', 'invited_by', tests.uid('alice'))),
  ('carol''s invitation to a room not shown yet', jsonb_build_object('room_id', '00000000-0000-4000-8000-00000000a002',
     'user_id', tests.uid('carol'), 'status', 'invited', 'invited_by', tests.uid('alice'))),
  ('alice''s row of the room carol is invited to', jsonb_build_object('room_id', '00000000-0000-4000-8000-00000000a001',
     'user_id', tests.uid('alice'), 'status', 'joined'));
grant select on images to authenticated;

select is(
  tests.read_as(who, format($$select realtime.row_visible('public.call_room_participants', image)::text
                              from images where label = %L$$, label)),
  visible::text,
  who || (case when visible then ' hears ' else ' does not hear ' end) || label)
from (values
  ('bob', 'bob''s invitation to a room not shown yet', true),
  ('bob', 'bob''s row turned left (his invitation withdrawn)', true),
  ('bob', 'carol''s invitation to a room not shown yet', false),
  ('dan', 'bob''s invitation to a room not shown yet', false),
  ('carol', 'alice''s row of the room carol is invited to', true),
  ('dan', 'alice''s row of the room carol is invited to', false),
  ('bob', 'alice''s row of the room carol is invited to', false)
) as t(who, label, visible);

select is(tests.read_as('carol', $$select count(*)::text from public.call_room_participants
  where user_id <> auth.uid()$$), '1', 'carol still sees the others of the room she is invited to');
select is(tests.read_as('dan', $$select count(*)::text from public.call_room_participants$$), '0',
  'dan of another account sees no participant row');

select * from finish();
rollback;
