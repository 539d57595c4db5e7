"use strict";
// Follows /events: each event is the readings model as JSON. A value or lamp
// the supply has not sent is null and shows as such; no event for three
// display periods, or the stream lost, blanks every reading rather than
// leave the last ones looking live.
(function () {
  const period = Number(document.body.dataset.period) || 1000;
  const link = document.getElementById("link");
  const onlineLamp = document.getElementById("online-lamp");
  const readings = document.querySelectorAll("[data-reading]");
  const lamps = document.querySelectorAll("[data-lamp]");
  const noReading = "\u2014";
  let silence = 0;

  // As the panel's display draws it: the supply's width, zeros in front.
  function Format(value, width, decimals) {
    const text = Math.abs(value).toFixed(decimals).padStart(width, "0");
    return value < 0 ? "-" + text : text;
  }

  function ShowLink(state) {
    link.textContent = link.dataset[state];
    link.className = "link " + state;
    onlineLamp.classList.toggle("lit", state === "online");
  }

  function ShowReadings(state) {
    readings.forEach((reading) => {
      const value = state[reading.dataset.reading];
      const known = typeof value === "number";
      const digits = reading.querySelector(".digits");
      const { width, decimals } = reading.dataset;
      digits.textContent = known ? Format(value, Number(width), Number(decimals)) : noReading;
      reading.classList.toggle("none", !known);
    });
    lamps.forEach((lamp) => {
      const flag = state[lamp.dataset.lamp];
      const known = typeof flag === "boolean";
      lamp.classList.toggle("unknown", !known);
      lamp.classList.toggle("lit", known && flag === (lamp.dataset.litWhen === "true"));
    });
  }

  // Whichever way the link went, it stays told until an event comes.
  function Lost(state) {
    clearTimeout(silence);
    ShowReadings({});
    ShowLink(state);
  }

  function Expect() {
    clearTimeout(silence);
    silence = setTimeout(() => Lost("stale"), 3 * period);
  }

  const events = new EventSource("/events");
  events.onmessage = (event) => {
    let state;
    try {
      state = JSON.parse(event.data);
    } catch (error) {
      return;
    }
    ShowReadings(state);
    ShowLink(state.online ? "online" : "offline");
    Expect();
  };
  events.onerror = () => Lost("lost");
  Expect();
})();
