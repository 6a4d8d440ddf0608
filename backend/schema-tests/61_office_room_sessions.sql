-- Room sessions, seats, entry requests, presence and calendar links: a
-- session belongs to its user, a seat holds one person (a shared one up to
-- its capacity), guests enter a room only once a member inside approved,
-- and nobody outside the account sees anyone.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('erin'),
       tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol', 'erin');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room(p_name text) returns uuid language sql as $$
  select id from office_rooms where name = p_name $$;
create function pg_temp.sid(p_name text) returns uuid language sql as $$
  select md5(p_name)::uuid $$;
-- The first desk of the open space, as the default furniture names it.
create function pg_temp.desk() returns text language sql as $$
  select value -> 0 ->> 'id' from office_presentation_documents
  where room_id = pg_temp.room('Open space') and kind = 'furniture' $$;

select is(tests.read_as('bob', format($$select office_enter_room(%L, %L) ->> 'user_id'$$,
  pg_temp.room('Open space'), pg_temp.sid('bob-1'))), tests.uid('bob')::text, 'bob enters the open space');
select is(tests.read_as('bob', format($$select office_enter_room(%L, %L) ->> 'id'$$,
  pg_temp.room('Open space'), pg_temp.sid('bob-1'))), pg_temp.sid('bob-1')::text, 'entering again keeps the session');

-- A session id of someone else is refused everywhere.
select tests.refused('carol', format(q, pg_temp.sid('bob-1'), pg_temp.room('Open space')), '42501',
  'Questa sessione della stanza non è tua.', label)
from (values
  ($$select office_touch_room_session(%L) -- %s$$, 'carol cannot keep bob''s session alive'),
  ($$select office_leave_room(%L) -- %s$$, 'nor close it'),
  ($$select office_set_session_seat(%L, 'x', null) -- %s$$, 'nor move him'),
  ($$select office_send_room_message(%L, gen_random_uuid(), 'ciao') -- %s$$, 'nor speak through it'),
  ($$select office_set_media_state(%L, true, true, false) -- %s$$, 'nor switch his camera'),
  ($$select office_media_connected(%L, gen_random_uuid()) -- %s$$, 'nor claim his media'),
  ($$select office_enter_room(%2$L, %1$L)$$, 'nor take over its id')
) as t(q, label);
select is((select closed_at from office_room_sessions where id = pg_temp.sid('bob-1')), null, 'bob''s session stays open');

-- Seats are claimed once.
select tests.allowed('bob', format($$select office_set_session_seat(%L, %L, 'online')$$, pg_temp.sid('bob-1'),
  pg_temp.desk() || ':0'), 'bob sits at the first chair of a desk');
select tests.allowed('carol', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Open space'), pg_temp.sid('carol-1')),
  'carol enters too');
select tests.refused('carol', format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid('carol-1'), seat),
  code, msg, label)
from (values
  (pg_temp.desk() || ':0', 'OF104', 'Posto già occupato', 'carol cannot take bob''s chair'),
  ('no-such-desk:0', 'OF105', 'La postazione non è disponibile.', 'nor a seat no furniture has'),
  (pg_temp.desk() || ':x', 'OF105', 'La postazione non è disponibile.', 'nor a malformed chair')
) as t(seat, code, msg, label);
select tests.allowed('carol', format($$select office_set_session_seat(%L, %L, 'dnd')$$, pg_temp.sid('carol-1'),
  pg_temp.desk() || ':1'), 'the next chair is free');
select tests.allowed('bob', format($$select office_set_session_seat(%L, null, null)$$, pg_temp.sid('bob-1')), 'bob stands up');
select tests.allowed('carol', format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid('carol-1'),
  pg_temp.desk() || ':0'), 'and his chair is free again');
select is(tests.read_as('alice', format($$select string_agg(r ->> 'user_id' || '@' || coalesce(r ->> 'seat_id', '-') || '/' || (r ->> 'status'), ',' order by r ->> 'name')
    from office_get_room_roster(%L) r$$, tests.account('Alfa'))),
  tests.uid('bob') || '@-/online,' || tests.uid('carol') || '@' || pg_temp.desk() || ':0/dnd',
  'the roster shows who sits where with which status');
select is(tests.read_as('alice', format($$select string_agg(p ->> 'seat_id', ',') from office_get_seat_preferences(%L) p
    where p ->> 'user_id' = %L$$, tests.account('Alfa'), tests.uid('carol'))), pg_temp.desk() || ':0',
  'the last seat taken is the preferred one');

-- A shared seat holds people up to its capacity (an armchair holds one).
select tests.allowed('alice', format($$select office_save_presentation(%L, null, 'furniture',
    '[{"id":"armchair-1","type":"armchair","x":0,"y":0,"seats":[{"id":"armchair-1","dx":0,"dy":0,"shared":true}]},
      {"id":"cafe-1","type":"cafe","x":200,"y":0,"capacity":2,"seats":[{"id":"cafe-1","dx":120,"dy":60,"shared":true}]}]', 1)$$,
  pg_temp.room('Open space')), 'the open space gets an armchair and a café for two');
select tests.allowed('bob', format($$select office_set_session_seat(%L, 'armchair-1', null)$$, pg_temp.sid('bob-1')),
  'bob takes the armchair');
select tests.refused('carol', format($$select office_set_session_seat(%L, 'armchair-1', null)$$, pg_temp.sid('carol-1')),
  'OF104', 'Questa zona è al completo', 'the armchair is full with one');
select tests.allowed(who, format($$select office_set_session_seat(%L, 'cafe-1', null)$$, pg_temp.sid(who || '-1')), label)
from (values ('bob', 'bob moves to the café'), ('carol', 'carol joins him there')) as t(who, label);
select tests.allowed('erin', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Open space'), pg_temp.sid('erin-1')),
  'erin enters');
select tests.refused('erin', format($$select office_set_session_seat(%L, 'cafe-1', null)$$, pg_temp.sid('erin-1')),
  'OF104', 'Questa zona è al completo', 'a café for two is full with two');

-- Touching, expiry and leaving.
select is(tests.read_as('bob', format('select office_touch_room_session(%L)::text', pg_temp.sid('bob-1'))), 'true',
  'bob keeps his session alive');
update office_room_sessions set last_seen_at = now() - interval '1 minute' where id = pg_temp.sid('erin-1');
select is(tests.read_as('erin', format('select office_touch_room_session(%L)::text', pg_temp.sid('erin-1'))), 'false',
  'a session nobody touched for a minute is over');
select tests.refused('erin', format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid('erin-1'), pg_temp.desk() || ':3'),
  'OF107', 'La sessione è stata chiusa o il tuo accesso è stato revocato.', 'and takes no seat any more');

-- Messages.
select tests.allowed('bob', format($$select office_send_room_message(%L, %L, '  Buongiorno  ')$$, pg_temp.sid('bob-1'),
  pg_temp.sid('msg-1')), 'bob writes in the room');
select tests.allowed('bob', format($$select office_send_room_message(%L, %L, 'Buongiorno')$$, pg_temp.sid('bob-1'),
  pg_temp.sid('msg-1')), 'a repeated send is harmless');
select is(tests.read_as('erin', format($$select office_get_room_collaboration(%L, null) -> 'messages'
    -> 0 ->> 'body' || '/' || jsonb_array_length(office_get_room_collaboration(%L, null) -> 'participants')$$,
  pg_temp.room('Open space'), pg_temp.room('Open space'))), 'Buongiorno/2', 'a member reads the room''s messages and who is in it');
select tests.refused('dan', format($$select office_get_room_collaboration(%L, null)$$, pg_temp.room('Open space')),
  'OF102', 'Stanza non trovata.', 'another account''s member reads nothing of the room');
select is(tests.read_as('dan', q), '0', label) from (values
  ('select count(*)::text from office_room_sessions', 'nor its sessions'),
  ('select count(*)::text from office_room_messages', 'nor its messages'),
  ('select count(*)::text from office_seat_preferences', 'nor its seat preferences')) as t(q, label);
select tests.refused('dan', format(q, tests.account('Alfa')), '42501', 'Non fai parte di questo account.', label)
from (values
  ($$select office_get_room_roster(%L)$$, 'nor its roster'),
  ($$select office_get_person_presence(%L)$$, 'nor its presence'),
  ($$select office_get_room_entry_requests(%L)$$, 'nor its entry requests')) as t(q, label);

-- Entry requests of a room restricted to a team, open to guests.
select tests.read_as('alice', format($$select office_save_team(%L, null, 'Ricerca', '')::text$$, tests.account('Alfa')));
select tests.read_as('alice', format($$select office_set_team_member(%L, %L, 'member')::text$$,
  (select id from office_teams where name = 'Ricerca'), tests.uid('bob')));
select tests.allowed('alice', format($$select office_save_room(%L, %L, 'Sala riunioni', '', 'meeting', 'teams', array[%L]::uuid[], '{}', '{}');
    select office_save_room_privacy(%2$L, true, true)$$,
  (select space_id from office_rooms where id = pg_temp.room('Sala riunioni')), pg_temp.room('Sala riunioni'),
  (select id from office_teams where name = 'Ricerca')), 'the meeting room is kept for the team, with guests on approval');
select tests.refused('carol', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Sala riunioni'), pg_temp.sid('carol-2')),
  '42501', 'Non hai accesso a questa stanza.', 'carol may not walk in');
select is(tests.read_as('carol', format($$select office_request_room_entry(%L)$$, pg_temp.room('Sala riunioni'))),
  'unavailable', 'with nobody of the team inside there is nobody to ask');
select tests.allowed('bob', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Sala riunioni'), pg_temp.sid('bob-2')),
  'bob enters the meeting room');
select is(tests.read_as('carol', format($$select office_request_room_entry(%L)$$, pg_temp.room('Sala riunioni'))),
  'pending', 'now carol''s request waits');
select is(tests.read_as('carol', format($$select office_request_room_entry(%L)$$, pg_temp.room('Sala riunioni'))),
  'pending', 'asking twice keeps one request');
select is((select count(*)::int from office_room_entry_requests), 1, 'one request is stored');
select is(tests.read_as(who, format($$select string_agg(r ->> 'status' || '/' || (r ->> 'can_approve'), ',')
    from office_get_room_entry_requests(%L) r$$, tests.account('Alfa'))), expected, label)
from (values ('carol', 'pending/false', 'carol sees her request waiting'),
             ('bob', 'pending/true', 'bob may approve it'),
             ('erin', null, 'erin, outside the team, sees nothing')) as t(who, expected, label);
select tests.refused(who, format($$select office_decide_room_entry(%L, true)$$, (select id from office_room_entry_requests)),
  code, msg, label)
from (values ('carol', '42501', 'Non puoi decidere questa richiesta.', 'carol cannot approve herself'),
             ('erin', '42501', 'Non puoi decidere questa richiesta.', 'nor can erin'),
             ('dan', 'OF102', 'Richiesta non trovata.', 'nor another account''s member')) as t(who, code, msg, label);
select tests.allowed('bob', format($$select office_decide_room_entry(%L, true)$$, (select id from office_room_entry_requests)),
  'bob approves');
select is(tests.read_as('carol', format($$select office_request_room_entry(%L)$$, pg_temp.room('Sala riunioni'))),
  'allowed', 'carol is allowed in');
select is(tests.read_as('carol', format($$select office_enter_room(%L, %L) ->> 'is_guest'$$,
  pg_temp.room('Sala riunioni'), pg_temp.sid('carol-2'))), 'true', 'and enters as a guest');
select is(tests.read_as(who, format($$select count(*)::text from office_get_room_roster(%L) r
    where r ->> 'room_id' = %L$$, tests.account('Alfa'), pg_temp.room('Sala riunioni'))), expected, label)
from (values ('bob', '2', 'the team sees its guest'),
             ('erin', '1', 'a private room hides its guest from others')) as t(who, expected, label);
update office_room_entry_requests set decided_at = now() - interval '11 minutes';
select is(tests.read_as('erin', format($$select office_request_room_entry(%L)$$, pg_temp.room('Sala riunioni'))),
  'pending', 'erin asks too');
select is(tests.read_as('bob', format($$select count(*)::text from office_get_room_entry_requests(%L)$$, tests.account('Alfa'))),
  '1', 'decided requests leave the approver''s list');
select tests.refused('carol', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Sala riunioni'), pg_temp.sid('carol-3')),
  '42501', 'Non hai accesso a questa stanza.', 'an approval older than ten minutes lets nobody in');

-- Archiving a room closes its sessions.
select tests.allowed('alice', format($$select office_set_room_archived(%L, true)$$, pg_temp.room('Open space')),
  'the owner archives the open space');
select is(tests.read_as('bob', format('select office_touch_room_session(%L)::text', pg_temp.sid('bob-1'))), 'false',
  'bob''s session there is over');
select tests.refused('bob', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Open space'), pg_temp.sid('bob-9')),
  'OF103', 'La stanza è archiviata.', 'and nobody enters an archived room');

-- App presence.
select tests.allowed('bob', format($$select touch_app_presence(%L, %L, %L, true, null)$$, tests.account('Alfa'),
  pg_temp.sid('app-bob'), pg_temp.sid('nonce-1')), 'bob''s window joins');
select tests.refused('carol', format($$select touch_app_presence(%L, %L, %L, true, null)$$, tests.account('Alfa'),
  pg_temp.sid('app-bob'), pg_temp.sid('nonce-2')), '42501', 'Questa sessione di presenza non è tua.',
  'carol cannot touch bob''s presence session');
select tests.refused('dan', format($$select touch_app_presence(%L, %L, %L, true, null)$$, tests.account('Alfa'),
  pg_temp.sid('app-dan'), pg_temp.sid('nonce-3')), '42501', 'Non fai parte di questo account.',
  'an outsider is present in no other account');
select is(tests.read_as('alice', format($$select string_agg((p ->> 'present') || '/' || (p ->> 'status'), ',')
    from office_get_person_presence(%L) p where p ->> 'user_id' = %L$$, tests.account('Alfa'), tests.uid('bob'))),
  'true/online', 'alice sees bob present');
select is(tests.read_as('alice', format($$select string_agg((d ->> 'email') || '/' || (d ->> 'status'), ',')
    from get_office_directory(%L, null, '', true, 50, 0) d$$, tests.account('Alfa'))), 'bob@test.local/online',
  'the directory lists only the people present');
select tests.allowed('carol', format($$select leave_app_presence(%L, %L, %L)$$, tests.account('Alfa'),
  pg_temp.sid('app-bob'), pg_temp.sid('nonce-1')), 'carol''s leave of bob''s session does nothing');
select tests.allowed('bob', format($$select leave_app_presence(%L, %L, %L); select touch_app_presence(%1$L, %2$L, %3$L, false, null)$$,
  tests.account('Alfa'), pg_temp.sid('app-bob'), pg_temp.sid('nonce-1')), 'bob leaves, then a late heartbeat arrives');
select is(tests.read_as('alice', format($$select p ->> 'present' from office_get_person_presence(%L) p where p ->> 'user_id' = %L$$,
  tests.account('Alfa'), tests.uid('bob'))), 'false', 'and bob stays gone');
select tests.refused('bob', format($$select office_set_person_status(%L, 'asleep')$$, tests.account('Alfa')),
  '22023', 'Dati non validi: stato.', 'an unknown status is refused');
select is(tests.may_join_channel(who, 'app-presence:' || tests.account('Alfa')), expected, label)
from (values ('bob', true, 'a member joins the account''s presence channel'),
             ('dan', false, 'an outsider does not')) as t(who, expected, label);
select is(tests.may_write_channel(who, 'app-presence:' || tests.account('Alfa')), expected, label)
from (values ('bob', true, 'a member broadcasts there'), ('dan', false, 'an outsider does not')) as t(who, expected, label);

-- Calendar events: the owner writes, participants read, links resolve to rooms one may enter.
select tests.allowed('bob', format($$insert into calendar_events (account_id, title, room_id, participant_ids, start_at, end_at)
    values (%L, 'Riunione', %L, array[%L]::uuid[], now(), now() + interval '1 hour')$$,
  tests.account('Alfa'), pg_temp.room('Sala riunioni'), tests.uid('carol')), 'bob plans a meeting with carol');
select is(tests.read_as(who, 'select count(*)::text from calendar_events'), expected, label)
from (values ('carol', '1', 'carol reads the event'), ('erin', '0', 'erin does not'), ('dan', '0', 'nor does dan')) as t(who, expected, label);
select is(tests.read_as('carol', $$with changed as (update calendar_events set title = 'Mia' returning 1) select count(*)::text from changed$$),
  '0', 'a participant cannot change the event');
select is(tests.read_as(who, format($$select office_resolve_event_room(%L) ->> 'room_id'$$, (select id from calendar_events))),
  expected, label)
from (values ('bob', pg_temp.room('Sala riunioni')::text, 'the event leads bob to its room'),
             ('carol', null, 'not carol, who may not enter it')) as t(who, expected, label);
select tests.refused('dan', format($$insert into calendar_events (account_id, title, start_at, end_at)
    values (%L, 'X', now(), now() + interval '1 hour')$$, tests.account('Alfa')), '42501',
  'new row violates row-level security policy for table "calendar_events"', 'an outsider adds no event');

select * from finish();
rollback;
