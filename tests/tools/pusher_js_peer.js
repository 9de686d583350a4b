// The Pusher protocol's reference JavaScript client (pusher-js) against the local stack's channel
// server, authorised by its backend stand-in as the application is. It prints one JSON line of
// what it saw, then ends; local_stack_test checks it.
//   node pusher_js_peer.js PEERS_DIR CHANNELS_PORT BACKEND_URL BEARER UID
'use strict';

const path = require('path');
const [, , peers, channelsPort, backend, bearer, uid] = process.argv;
const Pusher = require(path.join(peers, 'node_modules', 'pusher-js'));

const channel = `private-assistant.${uid}`;
const out = {};

function client(key, authorization) {
  return new Pusher(key, {
    wsHost: '127.0.0.1',
    wsPort: Number(channelsPort),
    forceTLS: false,
    enabledTransports: ['ws'],
    disableStats: true,
    cluster: 'local',
    channelAuthorization: authorization || {
      endpoint: `${backend}/api/broadcasting/auth`,
      transport: 'ajax',
      headers: { Authorization: `Bearer ${bearer}` },
    },
  });
}

// The first of these events on the emitter, or 'timeout'.
function first(emitter, events, ms = 5000) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ event: 'timeout' }), ms);
    for (const event of events) {
      emitter.bind(event, (data) => {
        clearTimeout(timer);
        resolve({ event, data });
      });
    }
  });
}

async function connected(pusher) {
  if (pusher.connection.state === 'connected') return true;
  const seen = await first(pusher.connection, ['connected', 'failed', 'unavailable']);
  return seen.event === 'connected';
}

async function subscribed(pusher, name) {
  const seen = await first(pusher.subscribe(name), [
    'pusher:subscription_succeeded',
    'pusher:subscription_error',
  ]);
  if (seen.event === 'pusher:subscription_succeeded') return 'subscribed';
  if (seen.event === 'timeout') return 'timeout';
  return `refused ${seen.data && seen.data.status}`;
}

async function post(route, headers, body) {
  const answer = await fetch(`${backend}${route}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${bearer}`, 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
  return { status: answer.status, body: await answer.json().catch(() => null) };
}

async function main() {
  const pusher = client('quorlocal');
  out.connected = await connected(pusher);
  out.subscription = await subscribed(pusher, channel);

  // A question as the application posts it; its answer streams on the channel.
  const reply = pusher.channel(channel);
  const deltas = [];
  reply.bind('AssistantTextDelta', (data) => deltas.push(data));
  const done = first(reply, ['AssistantStreamDone'], 10000);
  const device = await post('/api/device/register', {}, { platform: 'macos', timezone: 'UTC' });
  const requestId = '0E6C8F2A-3B1D-4C5E-9F70-112233445566';
  const asked = await post(
    '/api/conversation',
    { 'X-Device-Token': device.body && device.body.device_token },
    {
      request_id: requestId,
      model: 'quor-local/brief',
      system_prompt: 'Answer in English unless the user writes in another language.',
      user_message: 'What leaves on Friday?',
      transcript_context: '[2026-01-01T08:00:04.000Z] Original: The Hanoi shipment leaves on Friday.',
      timezone: 'UTC',
      history: [],
    },
  );
  out.asked = asked.status;
  const end = await done;
  out.done = end.data ? end.data.request_id : end.event;
  out.deltas = deltas.length;
  out.inOrder = deltas.every(
    (d, i) => d.request_id === requestId && d.accumulated === deltas.slice(0, i + 1).map((x) => x.delta).join(''),
  );
  out.answer = deltas.length ? deltas[deltas.length - 1].accumulated : '';

  // Client events are off on this server.
  const error = first(pusher.connection, ['error']);
  reply.trigger('client-typing', {});
  const seen = await error;
  out.clientEvent = seen.data && seen.data.data ? seen.data.data.code : seen.event;

  // Another user's channel: the backend refuses to sign it.
  out.foreign = await subscribed(pusher, 'private-assistant.someone-else');
  pusher.disconnect();

  // A signature that does not hold: the server refuses the subscription, naming the channel.
  const forger = client('quorlocal', {
    customHandler: (params, callback) => callback(null, { auth: 'quorlocal:00' }),
  });
  await connected(forger);
  out.forged = await subscribed(forger, channel);
  forger.disconnect();

  // An application the server does not have.
  const stranger = client('wrongkey');
  const refusal = await first(stranger.connection, ['error', 'connected'], 5000);
  // Told as the websocket's error, carrying the server's pusher:error.
  const told = refusal.data && refusal.data.error ? refusal.data.error : refusal.data;
  out.wrongKey = told && told.data ? told.data.code : refusal.event;
  stranger.disconnect();

  // Every connection has its own socket id.
  const ids = new Set();
  for (let i = 0; i < 40; ++i) {
    const peer = client('quorlocal');
    if (await connected(peer)) ids.add(peer.connection.socket_id);
    peer.disconnect();
  }
  out.socketIds = ids.size;
}

const watchdog = setTimeout(() => {
  out.error = 'timed out';
  console.log(JSON.stringify(out));
  process.exit(1);
}, 60000);

main()
  .then(() => {
    clearTimeout(watchdog);
    console.log(JSON.stringify(out));
    process.exit(0);
  })
  .catch((e) => {
    out.error = String(e && e.stack ? e.stack : e);
    console.log(JSON.stringify(out));
    process.exit(1);
  });
